// Links the loader for the one stream that it carries: the stream becomes
// the .compressed_stream section, and the cross linker places it behind the
// code and the constant texts (image/loader.ld.in), which fixes the link-time
// constants of the memory map.
#pragma once

#include <cstdint>
#include <vector>

#include "image/elf_reader.h"
#include "loader/memory_map.h"

namespace mkbootimage {

struct linked_loader {
    std::vector<uint8_t> elf_file;  // the loader linked for loader_link_address, with its symbols
    elf32::elf_file elf;            // the same, read back
    memory_map::image_layout layout;
    uint32_t stream_offset;         // compressed_stream_start's offset in the raw loader image

    // Its one loadable segment: code, texts and stream.
    const std::vector<uint8_t>& raw_image() const { return elf.segments.front().bytes; }
};

// Runs objcopy and the linker in a scratch directory that it removes again.
// Throws refusal when a tool fails or the result is not laid out as the
// memory map says: startup first at the link address, the stream right at
// compressed_stream_start and last, the constants as layout_for gives them.
linked_loader link_loader(const std::vector<uint8_t>& stream);

}  // namespace mkbootimage
