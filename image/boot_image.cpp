/*
 * Lays out and fills a complete ELF file in memory around a raw image. layout_for() computes every
 * offset from the image size alone, and build() allocates the file at that size and copies each
 * item to its offset. The headers and symbols are composed as <elf.h> structs whose multi-byte
 * fields are already big-endian, so they can be copied as they are. The string tables are
 * constants, and the name offsets beside them have to change together with the strings.
 */
#include "image/boot_image.h"

#include <elf.h>
#include <endian.h>

#include <cstring>
#include <stdexcept>

#include "loader/memory_map.h"

namespace boot_image {
namespace {

// The string tables, each with its leading NUL; sizeof counts one NUL more
// than the table holds.
constexpr char section_names[] = "\0.symtab\0.strtab\0.shstrtab\0.text";
constexpr uint32_t section_names_size = sizeof(section_names);  // the literal's own NUL ends ".text"
// Each offset points just behind a NUL: ".symtab" takes bytes 1 to 7 and its NUL byte 8, so
// ".strtab" starts at 9.
constexpr uint32_t name_symtab = 1;
constexpr uint32_t name_strtab = 9;
constexpr uint32_t name_shstrtab = 17;
constexpr uint32_t name_text = 27;

constexpr char symbol_names[] = "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end";
constexpr uint32_t symbol_names_size = sizeof(symbol_names);
// Counted in the same way: the 23 characters of "_binary_loader_bin_size" start at 9, their NUL is
// at 32, and the next name starts at 33.
constexpr uint32_t name_startup = 1;
constexpr uint32_t name_bin_size = 9;
constexpr uint32_t name_bin_start = 33;
constexpr uint32_t name_bin_end = 58;

// These catch a changed string length, which would also move the name offsets and the alignment of
// the section header table.
static_assert(section_names_size == 33, ".shstrtab is 33 bytes");
static_assert(symbol_names_size == 81, ".strtab is 81 bytes");

// Index of the first global symbol: the null entry and the section symbol are local.
constexpr uint32_t first_global_symbol = 2;

// The section header table starts at a multiple of 4 behind .shstrtab.
constexpr uint32_t section_table_gap = 2;

// 0x1001 becomes 0x1004, while 0x1004 stays as it is.
constexpr uint32_t round_up_4(uint32_t value) { return (value + 3u) & ~3u; }

// The argument's type selects the width, so constants are passed as uint16_t{...} or
// uint32_t{...}; a plain int would be ambiguous between the two overloads.
uint16_t be(uint16_t value) { return htobe16(value); }
uint32_t be(uint32_t value) { return htobe32(value); }

// Record may also be an array, in which case sizeof covers the whole table. Nothing is checked
// here: the file must already be large enough for the record at that offset.
template <typename Record>
void put(std::vector<uint8_t>& file, uint32_t offset, const Record& record) {
    std::memcpy(file.data() + offset, &record, sizeof record);
}

Elf32_Ehdr elf_header(const file_layout& layout) {
    Elf32_Ehdr header{};
    header.e_ident[EI_MAG0] = ELFMAG0;
    header.e_ident[EI_MAG1] = ELFMAG1;
    header.e_ident[EI_MAG2] = ELFMAG2;
    header.e_ident[EI_MAG3] = ELFMAG3;
    header.e_ident[EI_CLASS] = ELFCLASS32;
    header.e_ident[EI_DATA] = ELFDATA2MSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_SYSV;
    header.e_ident[EI_ABIVERSION] = 0;
    header.e_type = be(uint16_t{ET_EXEC});
    header.e_machine = be(uint16_t{EM_MIPS});
    header.e_version = be(uint32_t{EV_CURRENT});
    // Execution starts at the first byte of the raw image, which is also where the segment is
    // loaded.
    header.e_entry = be(memory_map::kernel_load_address);
    header.e_phoff = be(uint32_t{sizeof(Elf32_Ehdr)});
    header.e_shoff = be(layout.section_headers_offset);
    // No architecture level and no ABI flag: the boot firmware looks at none.
    header.e_flags = 0;
    header.e_ehsize = be(uint16_t{sizeof(Elf32_Ehdr)});
    header.e_phentsize = be(uint16_t{sizeof(Elf32_Phdr)});
    header.e_phnum = be(uint16_t{1});
    header.e_shentsize = be(uint16_t{sizeof(Elf32_Shdr)});
    header.e_shnum = be(uint16_t{section_count});
    header.e_shstrndx = be(uint16_t{shstrtab_section});
    return header;
}

Elf32_Phdr program_header(uint32_t raw_image_size) {
    Elf32_Phdr header{};
    header.p_type = be(uint32_t{PT_LOAD});
    header.p_offset = be(segment_file_offset);
    header.p_vaddr = be(memory_map::kernel_load_address);
    header.p_paddr = be(memory_map::kernel_load_address);
    header.p_filesz = be(raw_image_size);
    header.p_memsz = be(raw_image_size);  // no zero-filled part
    header.p_flags = be(uint32_t{PF_R | PF_X});
    header.p_align = be(segment_alignment);
    return header;
}

// Takes host-order values and does the byte swapping itself, so callers must not pass converted
// ones.
Elf32_Shdr section_header(uint32_t name, uint32_t type, uint32_t flags, uint32_t address, uint32_t offset,
                          uint32_t size, uint32_t link, uint32_t info, uint32_t alignment, uint32_t entry_size) {
    Elf32_Shdr header{};
    header.sh_name = be(name);
    header.sh_type = be(type);
    header.sh_flags = be(flags);
    header.sh_addr = be(address);
    header.sh_offset = be(offset);
    header.sh_size = be(size);
    header.sh_link = be(link);
    header.sh_info = be(info);
    header.sh_addralign = be(alignment);
    header.sh_entsize = be(entry_size);
    return header;
}

Elf32_Sym symbol(uint32_t name, uint32_t value, uint8_t binding, uint8_t type, uint16_t section) {
    Elf32_Sym entry{};
    entry.st_name = be(name);
    entry.st_value = be(value);
    entry.st_size = 0;
    // Binding and type share a single byte, which needs no swapping.
    entry.st_info = static_cast<unsigned char>(ELF32_ST_INFO(binding, type));
    entry.st_other = 0;
    entry.st_shndx = be(section);
    return entry;
}

}  // namespace

// For a 5-byte image .symtab starts at 0x1008, .strtab at 0x1068, .shstrtab at 0x10B9 and the
// section headers at 0x10DC, which makes a file of 0x11A4 bytes. The two string tables and the gap
// add up to 116 bytes, so the header table stays on a multiple of 4.
file_layout layout_for(uint32_t raw_image_size) {
    file_layout layout{};
    layout.text_offset = segment_file_offset;
    layout.symtab_offset = round_up_4(segment_file_offset + raw_image_size);
    layout.strtab_offset = layout.symtab_offset + symbol_count * sizeof(Elf32_Sym);
    layout.shstrtab_offset = layout.strtab_offset + symbol_names_size;
    layout.section_headers_offset = layout.shstrtab_offset + section_names_size + section_table_gap;
    layout.file_size = layout.section_headers_offset + section_count * sizeof(Elf32_Shdr);
    return layout;
}

std::vector<uint8_t> build(const std::vector<uint8_t>& raw_loader_image) {
    // Tested before the size is narrowed to 32 bits. At the limit itself, the 0x1000 bytes in
    // front and the 412 bytes of tables behind still fit without wrapping.
    if (raw_loader_image.size() > max_raw_image_size) {
        throw std::length_error("raw loader image too large for a 32-bit boot image");
    }
    const auto size = static_cast<uint32_t>(raw_loader_image.size());
    const file_layout layout = layout_for(size);
    const uint32_t load_address = memory_map::kernel_load_address;

    // Every gap between the items is zero fill.
    std::vector<uint8_t> file(layout.file_size, 0);

    put(file, 0, elf_header(layout));
    put(file, sizeof(Elf32_Ehdr), program_header(size));
    // The data pointer of an empty vector may be null, which memcpy does not accept even for zero
    // bytes.
    if (size != 0) {
        std::memcpy(file.data() + layout.text_offset, raw_loader_image.data(), size);
    }

    // Local symbols have to precede the global ones, and first_global_symbol must match this
    // order. The size symbol carries the image size as its value, so it is absolute and belongs to
    // no section; the end symbol is the address one past the last byte.
    const Elf32_Sym symbols[symbol_count] = {
        symbol(0, 0, STB_LOCAL, STT_NOTYPE, SHN_UNDEF),
        symbol(0, load_address, STB_LOCAL, STT_SECTION, text_section),
        symbol(name_startup, load_address, STB_GLOBAL, STT_NOTYPE, text_section),
        symbol(name_bin_size, size, STB_GLOBAL, STT_NOTYPE, SHN_ABS),
        symbol(name_bin_start, load_address, STB_GLOBAL, STT_NOTYPE, text_section),
        symbol(name_bin_end, load_address + size, STB_GLOBAL, STT_NOTYPE, text_section),
    };
    put(file, layout.symtab_offset, symbols);
    std::memcpy(file.data() + layout.strtab_offset, symbol_names, symbol_names_size);
    std::memcpy(file.data() + layout.shstrtab_offset, section_names, section_names_size);

    // The order must follow section_index, because e_shstrndx, the symbols and the symbol table's
    // link refer to sections by those numbers. For .symtab, the link names its string table and
    // the info field its first global symbol.
    const Elf32_Shdr sections[section_count] = {
        section_header(0, SHT_NULL, 0, 0, 0, 0, 0, 0, 0, 0),
        section_header(name_text, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, load_address, layout.text_offset, size,
                       0, 0, 1, 0),
        section_header(name_symtab, SHT_SYMTAB, 0, 0, layout.symtab_offset, symbol_count * sizeof(Elf32_Sym),
                       strtab_section, first_global_symbol, 4, sizeof(Elf32_Sym)),
        section_header(name_strtab, SHT_STRTAB, 0, 0, layout.strtab_offset, symbol_names_size, 0, 0, 1, 0),
        section_header(name_shstrtab, SHT_STRTAB, 0, 0, layout.shstrtab_offset, section_names_size, 0, 0, 1, 0),
    };
    put(file, layout.section_headers_offset, sections);
    return file;
}

}  // namespace boot_image
