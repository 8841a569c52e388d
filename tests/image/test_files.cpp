/*
 * Reads big-endian fields out of byte vectors and makes streams with a chosen header and filler
 * data.
 */
#include "tests/image/test_files.h"

#include "host/stream_header.h"

namespace image_test {

// The bytes are widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit
// an int; at() throws past the end.
uint32_t big_endian_32(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t{bytes.at(offset)} << 24 | uint32_t{bytes.at(offset + 1)} << 16 |
           uint32_t{bytes.at(offset + 2)} << 8 | bytes.at(offset + 3);
}

uint16_t big_endian_16(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) << 8 | bytes.at(offset + 1));
}

std::vector<uint8_t> crafted_stream(uint8_t properties, uint32_t dictionary_size, uint64_t uncompressed_size,
                                    size_t body_size) {
    std::vector<uint8_t> stream = host::header_bytes({properties, dictionary_size, uncompressed_size});
    // The filler runs 0x5A, 0x5B, 0x58, 0x59 and repeats after 256 bytes.
    for (size_t i = 0; i < body_size; ++i) stream.push_back(static_cast<uint8_t>(0x5A ^ i));
    return stream;
}

}  // namespace image_test
