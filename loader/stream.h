// The compressed stream's 13-byte header and the byte source over it.
#pragma once

#include <stdint.h>

namespace stream {
constexpr uint32_t header_size = 13;     // properties, 4-byte dictionary size, 8-byte size
constexpr uint32_t header_bytes_kept = 5;  // properties and dictionary size, kept in the caller's frame
constexpr uint32_t properties_limit = 225;  // lc + 9 lp + 45 pb with lc <= 8, lp <= 4, pb <= 4
}  // namespace stream

extern "C" {

// Takes the next stream byte: stream_remaining is decremented (untested,
// wrapping), the byte at stream_cursor read, stream_cursor advanced. Returns
// the byte zero-extended.
uint32_t stream_read_byte();

// Points the byte source at the carried stream (stream_cursor first, then
// stream_remaining) and takes the 13 header bytes: bytes 0-4 into
// header_bytes, the low 32 bits of the size into kernel_size (stored once),
// the high 32 bits dropped.
void read_stream_header(uint8_t* header_bytes);

// Splits an accepted properties byte (below 225) into pb, lp and lc in the
// globals block; pb and lp are stored as 0 first, then once more with their
// final count, never with an intermediate one.
void split_properties(uint32_t properties);

}  // extern "C"

// The property test: header byte 0 read back as an unsigned byte. (MIPS
// char is signed: a char array would read 225-255 as negative and pass them.)
inline bool properties_accepted(const uint8_t* header_bytes) {
    return header_bytes[0] < stream::properties_limit;
}
