#include "elf_view.h"

#include <elf.h>

#include <stdexcept>

#include "test_files.h"

namespace image_test {
namespace {

std::string name_at(const std::vector<uint8_t>& file, uint32_t table_offset, uint32_t index) {
    std::string name;
    for (size_t at = size_t{table_offset} + index; file.at(at) != 0; ++at) name.push_back(static_cast<char>(file[at]));
    return name;
}

}  // namespace

const elf_section& elf_view::section(const std::string& name) const {
    for (const elf_section& candidate : sections) {
        if (candidate.name == name) return candidate;
    }
    throw std::runtime_error("no section " + name);
}

uint32_t elf_view::symbol(const std::string& name) const {
    const auto found = symbols.find(name);
    if (found == symbols.end()) throw std::runtime_error("no symbol " + name);
    return found->second.value;
}

std::vector<uint8_t> elf_view::contents(const std::string& section_name) const {
    const elf_section& found = section(section_name);
    return {file.begin() + found.offset, file.begin() + found.offset + found.size};
}

elf_view read_elf_view(const std::string& path) {
    elf_view elf;
    elf.file = host::read_file(path);
    const std::vector<uint8_t>& f = elf.file;
    const uint32_t shoff = big_endian_32(f, 32);
    const uint16_t shnum = big_endian_16(f, 48);
    const uint16_t shstrndx = big_endian_16(f, 50);
    const auto header = [&](uint32_t index, uint32_t word) { return big_endian_32(f, shoff + index * 40 + word * 4); };
    const uint32_t names = header(shstrndx, 4);
    for (uint32_t i = 0; i < shnum; ++i) {
        elf.sections.push_back({name_at(f, names, header(i, 0)), header(i, 1), header(i, 2), header(i, 3),
                                header(i, 4), header(i, 5)});
    }
    for (uint32_t i = 0; i < shnum; ++i) {
        if (header(i, 1) != SHT_SYMTAB) continue;
        const uint32_t strings = header(header(i, 6), 4);
        for (uint32_t at = header(i, 4) + 16; at < header(i, 4) + header(i, 5); at += 16) {
            const std::string name = name_at(f, strings, big_endian_32(f, at));
            if (name.empty()) continue;
            elf.symbols[name] = {big_endian_32(f, at + 4), big_endian_32(f, at + 8),
                                 static_cast<uint8_t>(ELF32_ST_TYPE(f.at(at + 12))), big_endian_16(f, at + 14)};
        }
    }
    return elf;
}

}  // namespace image_test
