// The stream a boot image carries, taken from the loader ELF that
// mkbootimage linked around it: the bytes between compressed_stream_start
// and compressed_stream_end, so that the bench decodes exactly what a board
// gets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/elf_reader.h"
#include "loader/stream.h"

namespace bench {

struct carried_stream {
    std::vector<uint8_t> bytes;  // the 13-byte header, then the range-coded data
    uint32_t start_address;      // compressed_stream_start in the loader's link
    uint32_t lc, lp, pb;
    uint32_t dictionary_size;
    uint32_t output_size;        // the header's size (its low 32 bits)

    static constexpr uint32_t header_size = stream::header_size;
    const uint8_t* data() const { return bytes.data() + header_size; }
    uint32_t data_size() const { return static_cast<uint32_t>(bytes.size() - header_size); }
};

// Throws std::runtime_error naming the file (`loader`, read from
// loader_elf_path) when it holds no such stream.
carried_stream read_carried_stream(const elf32::elf_file& loader, const std::string& loader_elf_path);

}  // namespace bench
