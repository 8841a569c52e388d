// Reading big-endian ELF32 MIPS executables: the loader that the cross
// linker wrote (mkbootimage) and the boot images that the emulated board
// loads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace elf32 {

struct elf_file {
    uint32_t entry = 0;
    struct segment {
        uint32_t vaddr;
        std::vector<uint8_t> bytes;  // p_filesz bytes (p_memsz must equal it)
    };
    std::vector<segment> segments;  // the PT_LOAD segments, at least one
    // Named symbols of .symtab, when there is one, assembler-local labels
    // included; a global definition wins over a local one of the same name.
    std::map<std::string, uint32_t> symbols;
    // st_size of those symbols that have one (functions with a .size), so
    // that a routine's extent need not be guessed from the next label.
    std::map<std::string, uint32_t> symbol_sizes;
};

// Parses the bytes of an executable; throws std::runtime_error with a
// one-line reason, beginning with `name`, when they are not one.
elf_file parse_elf(const std::vector<uint8_t>& bytes, const std::string& name);

// No executable for the 512 MiB that kseg0 reaches is larger.
constexpr uint64_t max_file_size = uint64_t{512} << 20;

// The same for a regular file of at most max_file_size bytes; throws
// std::runtime_error naming the file and the reason when it cannot be read.
elf_file read_elf(const std::string& path);

}  // namespace elf32
