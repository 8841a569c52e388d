/*
 * Copies the readable part of the input into a guarded buffer, presets the output to a known byte
 * and the table to zero, makes one decoder call, and copies output and table into vectors while
 * the guarded buffers still exist. The limits shrink only the buffers; the decoder is told the
 * full input and output sizes.
 */
#include "tests/decoder/decode_harness.h"

#include <algorithm>
#include <cstring>

#include "tests/decoder/guarded_buffer.h"

namespace lzma_test {

decode_run decode(const std::vector<uint8_t>& input, const properties& p, uint32_t output_size,
                  const decode_limits& limits) {
    const size_t readable = std::min(limits.input_readable, input.size());
    guarded_buffer input_buffer(readable);
    std::memcpy(input_buffer.data(), input.data(), readable);

    // With the default limit the output size wins; a limit of 4096 for an output size of 1 GiB
    // allocates just 4096 bytes.
    const size_t capacity = std::min<size_t>(limits.output_capacity, output_size);
    guarded_buffer output_buffer(capacity);
    std::memset(output_buffer.data(), untouched, capacity);

    guarded_buffer table(lzma::probability_table_size(p.lc, p.lp));
    std::memset(table.data(), 0, table.size());

    decode_run run;
    run.result = lzma::decode(input_buffer.data(), static_cast<uint32_t>(input.size()), output_buffer.data(),
                              output_size, p.lc, p.lp, p.pb, reinterpret_cast<uint32_t*>(table.data()));
    run.output.assign(output_buffer.data(), output_buffer.data() + capacity);
    const auto cells = reinterpret_cast<const uint32_t*>(table.data());
    run.table.assign(cells, cells + table.size() / sizeof(uint32_t));
    return run;
}

}  // namespace lzma_test
