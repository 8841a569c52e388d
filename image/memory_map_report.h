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
    lzma_properties properties;  // as the stream's properties byte splits
    uint64_t kernel_size;        // the stream header's uncompressed size
    uint64_t ram_size;
};

void print_memory_map(std::ostream& out, const map_facts& facts);

}  // namespace mkbootimage
