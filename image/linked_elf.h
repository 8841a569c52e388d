// Reads back what the cross linker wrote: the loader linked for its link
// address, a big-endian ELF32 MIPS executable.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mkbootimage {

struct linked_elf {
    uint32_t entry = 0;
    uint32_t text_address = 0;
    std::vector<uint8_t> text;                // the .text section's bytes: the raw loader image
    std::map<std::string, uint32_t> symbols;  // .symtab names and values
};

// Throws refusal when the bytes are not such a file or lack .text or .symtab.
linked_elf read_linked_elf(const std::vector<uint8_t>& file);

}  // namespace mkbootimage
