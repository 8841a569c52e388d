// libFuzzer target for the decoder core, built with the address and
// undefined-behaviour sanitizers. An input is a properties byte (taken
// modulo 225), a 3-byte little-endian output size (modulo 256 KiB) and the
// range-coded data.
//
// lc + lp is folded down to 8 at most: the fill of a wider table costs the
// fuzzer a traced comparison per cell, millions of them, and would take it
// to a few hundred inputs a second. The widest tables are the damaged-stream
// tests' and the board tests' part.
//
// The input is a heap block of exactly its size. Output and table lie at
// the end of blocks of the largest size, allocated once, with everything in
// front of them poisoned: any access outside either is reported as for an
// exact block, without a fresh 12 MB allocation (and its page faults) for
// each input with a wide table.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "loader/lzma_decoder.h"
#include "tests/decoder/fuzz/fuzz_input.h"
#include "tests/decoder/fuzz/tail_block.h"

using fuzz_memory::tail_block;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tail_block<uint8_t> outputs(fuzz_input::output_size_limit);
    static tail_block<uint32_t> tables(lzma::probability_cells(fuzz_input::widest_context, 0));
    if (size < fuzz_input::header_size) {
        return 0;
    }
    const uint32_t properties = data[0] % 225;
    const uint32_t lp = (properties / 9) % 5;
    const uint32_t lc = std::min(properties % 9, fuzz_input::widest_context - lp);
    const uint32_t pb = properties / 45;
    const uint32_t output_size = (data[1] | data[2] << 8 | data[3] << 16) % fuzz_input::output_size_limit;
    const size_t input_size = size - fuzz_input::header_size;

    const std::unique_ptr<uint8_t[]> input(new uint8_t[input_size]);
    std::memcpy(input.get(), data + fuzz_input::header_size, input_size);
    uint8_t* const output = outputs.take(output_size);
    uint32_t* const table = tables.take(lzma::probability_cells(lc, lp));

    const lzma::decode_result result =
        lzma::decode(input.get(), static_cast<uint32_t>(input_size), output, output_size, lc, lp, pb, table);
    if (result != lzma::decode_ok && result != lzma::data_error) {
        __builtin_trap();
    }
    outputs.give_back();
    tables.give_back();
    return 0;
}
