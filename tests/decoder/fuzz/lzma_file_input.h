// The input of the differential target and its seeds: a .lzma file, that is
// a 13-byte header (properties byte, dictionary size in 4 bytes and
// uncompressed size in 8, little-endian) and the range-coded data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lzma_file_input {
constexpr size_t header_size = 13;
constexpr size_t dictionary_offset = 1;
constexpr size_t size_offset = 5;
constexpr uint32_t properties_count = 9 * 5 * 5;  // lc 0-8, lp 0-4, pb 0-4
constexpr uint32_t widest_context = 4;             // lc + lp that liblzma takes
constexpr uint32_t output_size_limit = 1u << 18;   // the header's size is folded below this

inline uint64_t read_le(const uint8_t* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = count; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}

inline void write_le(uint8_t* bytes, size_t count, uint64_t value) {
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> 8 * i);
    }
}
}  // namespace lzma_file_input
