// The LZMA decoder: range-coded data in, the kernel image out, with the
// output as the dictionary and the probability table in caller-given memory.
//
// The core is portable: the target wires it to the globals block and the
// memory map (lzma_decode_buffer), the host tests run it over their own
// buffers.
#pragma once

#include <stdint.h>

namespace lzma {

enum decode_result : uint32_t {
    decode_ok = 0,
    // Input used up where a byte is needed, a distance beyond the bytes
    // written, or a one-byte repeat before any output.
    data_error = 1,
};

// Decodes `input_size` bytes of range-coded data (the stream behind its
// 13-byte header) into `output` until `output_size` bytes are written or an
// end marker is met. Reads nothing at or behind input + input_size, writes
// only output bytes 0 to output_size - 1 and the probability table, whose
// 1846 + (0x300 << (lc + lp)) cells start at `probabilities`.
decode_result decode(const uint8_t* input, uint32_t input_size, uint8_t* output, uint32_t output_size,
                     uint32_t lc, uint32_t lp, uint32_t pb, uint32_t* probabilities);

}  // namespace lzma

// On the target: decodes the carried stream from stream_cursor /
// stream_remaining into the kernel window at 0x80060000, kernel_size bytes,
// with lc, lp and pb from the globals block and the table at stack_top
// (stored into `probabilities`). Returns decode_ok or data_error.
extern "C" uint32_t lzma_decode_buffer();
