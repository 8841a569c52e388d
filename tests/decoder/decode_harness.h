// Runs the decoder core over a stream with every buffer ending right in
// front of an inaccessible page: the input, the output and the probability
// table. A read or write past any of them faults.
#pragma once

#include <cstdint>
#include <vector>

#include "loader/lzma_decoder.h"
#include "tests/decoder/test_streams.h"

namespace lzma_test {

// Output bytes that the decoder did not write keep this value.
constexpr uint8_t untouched = 0xA5;

struct decode_run {
    lzma::decode_result result;
    std::vector<uint8_t> output;  // the whole output buffer after the call
    std::vector<uint32_t> table;  // the probability table after the call
};

struct decode_limits {
    // Bytes of the output buffer in front of its guard page; by default the
    // output size. Smaller for a huge output size whose stream ends early.
    size_t output_capacity = SIZE_MAX;
    // Input bytes in front of the guard page; by default all of them. The
    // decoder is still told the input's full size.
    size_t input_readable = SIZE_MAX;
};

decode_run decode(const std::vector<uint8_t>& input, const properties& p, uint32_t output_size,
                  const decode_limits& limits = {});

}  // namespace lzma_test
