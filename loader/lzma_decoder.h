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
    // The one failure, with three causes: the input used up where a byte is
    // needed (or where the final check would need one), a distance beyond
    // the bytes written, or a one-byte repeat before any output.
    data_error = 1,
};

// Fills the 1846 + (0x300 << (lc + lp)) cells at `probabilities` with even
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

// On the target: decodes the carried stream from stream_cursor /
// stream_remaining into the kernel window at 0x80060000, kernel_size bytes,
// with lc, lp and pb from the globals block and the table at stack_top
// (stored into `probabilities`). Moves neither stream_cursor nor
// stream_remaining. Returns decode_ok or data_error.
extern "C" uint32_t lzma_decode_buffer();
