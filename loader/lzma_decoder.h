// The LZMA decoder: range-coded data in, the kernel image out, with the
// output as the dictionary and the probability table in caller-given memory.
//
// Portable, and so is this header: the loader wires the core to its globals
// and its memory (loader/lzma_decode_buffer.h), the host tests and the
// fuzzer run it over their own buffers.
#pragma once

#include <stdint.h>

namespace lzma {

// The probability table's format: 1846 fixed cells, then 0x300 cells for
// each of the 1 << (lc + lp) literal coders, one 32-bit word a cell.
constexpr uint32_t fixed_probability_cells = 1846;
constexpr uint32_t literal_coder_cells = 0x300;
constexpr uint32_t probability_cell_size = 4;

constexpr uint32_t probability_cells(uint32_t lc, uint32_t lp) {
    return fixed_probability_cells + (literal_coder_cells << (lc + lp));
}
// In bytes.
constexpr uint32_t probability_table_size(uint32_t lc, uint32_t lp) {
    return probability_cell_size * probability_cells(lc, lp);
}

enum decode_result : uint32_t {
    decode_ok = 0,
    // The one failure, with three causes: the input used up where a byte is
    // needed (or where the final check would need one), a distance beyond
    // the bytes written, or a one-byte repeat before any output.
    data_error = 1,
};

// Fills the probability_cells(lc, lp) cells at `probabilities` with even
// odds, then decodes `input_size` bytes of range-coded data (the stream
// behind its 13-byte header) into `output` until `output_size` bytes are
// written or an end marker is met; a match that would run past the output
// size is cut there. The first data byte may have any value. Reads nothing
// at or behind input + input_size, nor behind the last byte it needs;
// writes only output bytes 0 to output_size - 1 and the table. After a
// data_error the bytes already written stay. lc 0 to 8, lp and pb 0 to 4,
// in any combination.
decode_result decode(const uint8_t* input, uint32_t input_size, uint8_t* output, uint32_t output_size,
                     uint32_t lc, uint32_t lp, uint32_t pb, uint32_t* probabilities);

#if __STDC_HOSTED__
// Where the range decoder stood as the last decode() on this thread reached
// its end: what a host tool needs to tell a stream that ends with its data
// from one that goes on. Host builds only, so that the loader's code stays
// as it is.
struct decode_end {
    uint32_t input_used;   // bytes read; a normalisation still due has not read its byte
    uint32_t output_used;  // output_size, or fewer where an end marker came first
    uint32_t range;        // the range decoder's range and code
    uint32_t code;
};
// Meaningful after a decode() that returned decode_ok.
decode_end last_decode_end();
#endif

}  // namespace lzma
