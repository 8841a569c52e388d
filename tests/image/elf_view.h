// Just enough of a big-endian ELF32 file for the tests to look at the
// loader ELF and the boot image that mkbootimage writes.
// Apart from image/elf_reader on purpose: the tests read the tool's files independently of it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace image_test {

struct elf_section {
    std::string name;
    uint32_t type, flags, address, offset, size;
};

struct elf_symbol {
    uint32_t value, size;
    uint8_t type;  // STT_*
    uint16_t section;
};

struct elf_view {
    std::vector<uint8_t> file;
    std::vector<elf_section> sections;
    std::map<std::string, elf_symbol> symbols;

    const elf_section& section(const std::string& name) const;  // throws if absent
    uint32_t symbol(const std::string& name) const;             // its value; throws if absent
    std::vector<uint8_t> contents(const std::string& section_name) const;
};

elf_view read_elf_view(const std::string& path);

}  // namespace image_test
