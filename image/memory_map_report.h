// The memory map that one link laid out, as --map prints it.
#pragma once

#include <cstdint>
#include <ostream>

#include "image/lzma_stream.h"
#include "loader/memory_map.h"

namespace mkbootimage {

struct map_facts {
    memory_map::image_layout layout;
    uint32_t raw_image_size;
    bool has_header;             // the stream holds its 13 header bytes
    uint8_t properties_byte;     // the header's, when it has one
    bool properties_valid;       // below 225: then `properties` is how it splits
    lzma_properties properties;
    uint64_t kernel_size;        // the stream header's uncompressed size
    uint64_t ram_size;
};

// A stream under --no-check may have no header or invalid properties: the
// table is then shown as unknown, with the reason.
void print_memory_map(std::ostream& out, const map_facts& facts);

}  // namespace mkbootimage
