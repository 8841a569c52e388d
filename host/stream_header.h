// The 13-byte header in front of the range-coded data of an LZMA stream (the
// .lzma file format): the properties byte lc + 9 lp + 45 pb, the dictionary
// size (4 bytes) and the uncompressed size (8 bytes), little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct lzma_properties {
    uint32_t lc = 1;  // literal context bits, 0 to 8
    uint32_t lp = 2;  // literal position bits, 0 to 4
    uint32_t pb = 2;  // position bits, 0 to 4
};

constexpr uint32_t properties_byte(const lzma_properties& properties) {
    return properties.lc + 9 * properties.lp + 45 * properties.pb;
}

// lc, lp and pb of a properties byte below 225.
lzma_properties split_properties_byte(uint8_t properties);

struct stream_header {
    uint8_t properties;
    uint32_t dictionary_size;
    uint64_t uncompressed_size;
};

// The header's 13 bytes.
std::vector<uint8_t> header_bytes(const stream_header& header);

// The header of a stream; throws host::error if it is shorter than 13 bytes.
stream_header read_header(const std::vector<uint8_t>& stream);

// Rewrites the uncompressed size of a stream of at least 13 bytes.
void set_uncompressed_size(std::vector<uint8_t>& stream, uint64_t size);

}  // namespace host
