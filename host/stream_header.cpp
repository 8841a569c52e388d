/*
 * Converts the fixed header of an LZMA stream between its bytes and a struct, and patches the size
 * field of an existing stream in place. The fields are assembled byte by byte, so the host's own
 * byte order does not matter.
 */
#include "host/stream_header.h"

#include "host/host_error.h"
#include "loader/stream.h"

namespace host {
namespace {

constexpr uint32_t dictionary_size_offset = 1;
constexpr uint32_t uncompressed_size_offset = 5;
static_assert(stream::header_size == uncompressed_size_offset + 8, "13-byte header");

uint64_t read_little_endian(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t count) {
    uint64_t value = 0;
    // Runs from the last byte to the first, so the highest byte is shifted furthest: 00 00 80 00
    // reads as 0x800000.
    for (uint32_t i = count; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
}

void put_little_endian(uint8_t* bytes, uint64_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void require_header(const std::vector<uint8_t>& stream) {
    // The callers index fixed offsets up to byte 12 without further checks, so this has to come
    // first.
    if (stream.size() < stream::header_size) {
        throw error("a stream of " + std::to_string(stream.size()) + " bytes has no 13-byte header");
    }
}

}  // namespace

// Undoes lc + 9 lp + 45 pb: 109 gives pb 2 with 19 left over, then lp 2 and lc 1.
lzma_properties split_properties_byte(uint8_t properties) {
    lzma_properties split;
    split.pb = properties / 45u;
    split.lp = properties % 45u / 9u;
    split.lc = properties % 9u;
    return split;
}

std::vector<uint8_t> header_bytes(const stream_header& header) {
    std::vector<uint8_t> bytes(stream::header_size);
    bytes[0] = header.properties;
    put_little_endian(&bytes[dictionary_size_offset], header.dictionary_size, 4);
    put_little_endian(&bytes[uncompressed_size_offset], header.uncompressed_size, 8);
    return bytes;
}

stream_header read_header(const std::vector<uint8_t>& stream) {
    require_header(stream);
    stream_header header{};
    header.properties = stream[0];
    header.dictionary_size = static_cast<uint32_t>(read_little_endian(stream, dictionary_size_offset, 4));
    header.uncompressed_size = read_little_endian(stream, uncompressed_size_offset, 8);
    return header;
}

void set_uncompressed_size(std::vector<uint8_t>& stream, uint64_t size) {
    require_header(stream);
    put_little_endian(&stream[uncompressed_size_offset], size, 8);
}

}  // namespace host
