// The boot image: the raw loader image wrapped as a big-endian ELF32 MIPS
// executable with one loadable segment at the kernel load address.
//
// File order: ELF header, the one program header, zero fill to 0x1000, the
// raw loader image as .text, zero fill to a multiple of 4, .symtab (six
// symbols), .strtab, .shstrtab, two zero bytes, and the section header table
// last. The kernel's flash layer takes the file's length as
// e_shoff + e_shentsize * e_shnum, so nothing may follow that table.
#pragma once

#include <cstdint>
#include <vector>

namespace boot_image {

// Where the segment sits in the file, and its alignment.
constexpr uint32_t segment_file_offset = 0x1000;
constexpr uint32_t segment_alignment = 0x1000;

constexpr uint32_t symbol_count = 6;
constexpr uint32_t section_count = 5;

// Section indices, in table order.
enum section_index : uint16_t {
    null_section = 0,
    text_section = 1,
    symtab_section = 2,
    strtab_section = 3,
    shstrtab_section = 4,
};

// File offsets of the items for a raw loader image of a given size.
struct file_layout {
    uint32_t text_offset;
    uint32_t symtab_offset;  // first multiple of 4 at or behind the raw image's end
    uint32_t strtab_offset;
    uint32_t shstrtab_offset;
    uint32_t section_headers_offset;
    uint32_t file_size;      // section_headers_offset + section_count * 40
};

// The largest raw loader image whose boot image offsets still fit 32 bits.
constexpr uint32_t max_raw_image_size = 0xFFFF0000u;

file_layout layout_for(uint32_t raw_image_size);

// The whole boot image, byte for byte, around `raw_loader_image` (which is
// copied unchanged into .text). Throws std::length_error above
// max_raw_image_size.
std::vector<uint8_t> build(const std::vector<uint8_t>& raw_loader_image);

}  // namespace boot_image
