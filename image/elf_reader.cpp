// Parsed field by field with <elf.h>'s layouts and constants; every offset
// and size taken from the file is checked against the file's length before
// it is used.
#include "image/elf_reader.h"

#include <elf.h>

#include <cstring>
#include <stdexcept>

#include "host/files.h"

namespace elf32 {

namespace {

// Reads big-endian values out of the file's bytes. The accessors do no bounds checks, so a range
// has to pass require() or the header size check before it is read.
class elf_bytes {
public:
    // Looks at `bytes` where they are: they outlive the parse.
    elf_bytes(const std::string& path, const std::vector<uint8_t>& bytes) : path_(path), bytes_(bytes) {}

    [[noreturn]] void fail(const std::string& reason) const { throw std::runtime_error(path_ + ": " + reason); }

    // Fails unless [offset, offset + size) lies inside the file.
    void require(uint64_t offset, uint64_t size, const char* what) const {
        // Written as a subtraction so that no sum can wrap; the first test keeps the subtraction
        // from going below zero. In a 100-byte file, 20 bytes at offset 90 fail because only 10
        // remain, while 0 bytes at offset 100 pass.
        if (offset > bytes_.size() || size > bytes_.size() - offset) {
            fail(std::string(what) + " at offset " + std::to_string(offset) + " (" + std::to_string(size) +
                 " bytes) runs past the end of the file (" + std::to_string(bytes_.size()) + " bytes)");
        }
    }
    uint8_t u8(uint64_t offset) const { return bytes_[offset]; }
    uint16_t u16(uint64_t offset) const { return static_cast<uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]); }
    uint32_t u32(uint64_t offset) const {
        // Each byte is widened to unsigned first: as a plain int, a top byte of 0x80 or more would
        // be shifted into the sign bit.
        return uint32_t(bytes_[offset]) << 24 | uint32_t(bytes_[offset + 1]) << 16 | uint32_t(bytes_[offset + 2]) << 8 |
               bytes_[offset + 3];
    }
    const uint8_t* at(uint64_t offset) const { return bytes_.data() + offset; }
    size_t size() const { return bytes_.size(); }

private:
    const std::string& path_;
    const std::vector<uint8_t>& bytes_;
};

// Only the offsets come from the <elf.h> structs. The values are read through elf_bytes, so
// neither the alignment of the data nor the host's byte order matters.
#define FIELD(type, field) offsetof(type, field)

// The length test comes first, since it covers every header field read here and in the functions
// that follow. The byte order is settled before the first 16-bit field is read.
void check_header(const elf_bytes& elf) {
    if (elf.size() < sizeof(Elf32_Ehdr) || std::memcmp(elf.at(0), ELFMAG, SELFMAG) != 0) {
        elf.fail("not an ELF file");
    }
    if (elf.u8(EI_CLASS) != ELFCLASS32) {
        elf.fail("not a 32-bit ELF file (class " + std::to_string(elf.u8(EI_CLASS)) + ")");
    }
    if (elf.u8(EI_DATA) != ELFDATA2MSB) {
        elf.fail("not a big-endian ELF file (data encoding " + std::to_string(elf.u8(EI_DATA)) + ")");
    }
    if (elf.u16(FIELD(Elf32_Ehdr, e_machine)) != EM_MIPS) {
        elf.fail("not a MIPS ELF file (machine " + std::to_string(elf.u16(FIELD(Elf32_Ehdr, e_machine))) + ")");
    }
    if (elf.u16(FIELD(Elf32_Ehdr, e_type)) != ET_EXEC) {
        elf.fail("not an executable ELF file (type " + std::to_string(elf.u16(FIELD(Elf32_Ehdr, e_type))) + ")");
    }
}

// Returns the PT_LOAD segments in table order, each with its own copy of its bytes. Other entry
// types are skipped unchecked.
std::vector<elf_file::segment> read_segments(const elf_bytes& elf) {
    const uint32_t phoff = elf.u32(FIELD(Elf32_Ehdr, e_phoff));
    const uint16_t phnum = elf.u16(FIELD(Elf32_Ehdr, e_phnum));
    const uint16_t phentsize = elf.u16(FIELD(Elf32_Ehdr, e_phentsize));
    // The loop steps by the struct's size, so entries of another size would be misread. With no
    // entries the field does not matter.
    if (phnum > 0 && phentsize != sizeof(Elf32_Phdr)) {
        elf.fail("program header entries are " + std::to_string(phentsize) + " bytes, not " +
                 std::to_string(sizeof(Elf32_Phdr)));
    }
    elf.require(phoff, uint64_t(phnum) * sizeof(Elf32_Phdr), "the program header table");

    std::vector<elf_file::segment> segments;
    for (uint16_t index = 0; index < phnum; ++index) {
        const uint64_t ph = phoff + uint64_t(index) * sizeof(Elf32_Phdr);
        if (elf.u32(ph + FIELD(Elf32_Phdr, p_type)) != PT_LOAD) {
            continue;
        }
        const uint32_t offset = elf.u32(ph + FIELD(Elf32_Phdr, p_offset));
        const uint32_t vaddr = elf.u32(ph + FIELD(Elf32_Phdr, p_vaddr));
        const uint32_t filesz = elf.u32(ph + FIELD(Elf32_Phdr, p_filesz));
        const uint32_t memsz = elf.u32(ph + FIELD(Elf32_Phdr, p_memsz));
        const std::string name = "loadable segment " + std::to_string(index);
        if (memsz != filesz) {
            elf.fail(name + " has p_memsz " + std::to_string(memsz) + " but p_filesz " + std::to_string(filesz) +
                     "; a zero-filled part is not supported");
        }
        // A segment may end exactly at the top of the address space: 0x1000 bytes at 0xFFFFF000
        // give 0x100000000, which is accepted. In 32 bits that sum would wrap to 0.
        if (uint64_t(vaddr) + filesz > 0x100000000ull) {
            elf.fail(name + " at " + std::to_string(vaddr) + " runs past the end of the address space");
        }
        elf.require(offset, filesz, name.c_str());
        segments.push_back({vaddr, std::vector<uint8_t>(elf.at(offset), elf.at(offset) + filesz)});
    }
    if (segments.empty()) {
        elf.fail("no loadable segment");
    }
    return segments;
}

// Named symbols of .symtab and their sizes; a global or weak definition
// wins over a local one of the same name, and otherwise the first one read.
void read_symbols(const elf_bytes& elf, elf_file& result) {
    std::map<std::string, uint32_t>& symbols = result.symbols;
    const uint32_t shoff = elf.u32(FIELD(Elf32_Ehdr, e_shoff));
    const uint16_t shnum = elf.u16(FIELD(Elf32_Ehdr, e_shnum));
    // Symbols are optional: a file without a section header table is accepted and yields none.
    if (shoff == 0 || shnum == 0) {
        return;
    }
    const uint16_t shentsize = elf.u16(FIELD(Elf32_Ehdr, e_shentsize));
    if (shentsize != sizeof(Elf32_Shdr)) {
        elf.fail("section header entries are " + std::to_string(shentsize) + " bytes, not " +
                 std::to_string(sizeof(Elf32_Shdr)));
    }
    elf.require(shoff, uint64_t(shnum) * sizeof(Elf32_Shdr), "the section header table");
    // Reads one 32-bit field of a section header. The index must be below shnum, as only that many
    // entries were checked above.
    auto section = [&](uint32_t index, size_t field) { return elf.u32(shoff + uint64_t(index) * sizeof(Elf32_Shdr) + field); };

    for (uint16_t index = 0; index < shnum; ++index) {
        if (section(index, FIELD(Elf32_Shdr, sh_type)) != SHT_SYMTAB) {
            continue;
        }
        const uint32_t offset = section(index, FIELD(Elf32_Shdr, sh_offset));
        const uint32_t size = section(index, FIELD(Elf32_Shdr, sh_size));
        const uint32_t link = section(index, FIELD(Elf32_Shdr, sh_link));
        elf.require(offset, size, "the symbol table");
        // Has to come before the link is used as an index into the section table.
        if (link >= shnum) {
            elf.fail("the symbol table names string table " + std::to_string(link) + " of " + std::to_string(shnum));
        }
        const uint32_t strings = section(link, FIELD(Elf32_Shdr, sh_offset));
        const uint32_t strings_size = section(link, FIELD(Elf32_Shdr, sh_size));
        elf.require(strings, strings_size, "the symbol string table");

        // Stops at the last whole entry: a table of 40 bytes yields two symbols of 16 bytes, and
        // the remaining 8 bytes are ignored. The sums are 64-bit, so they cannot wrap.
        for (uint64_t entry = offset; entry + sizeof(Elf32_Sym) <= uint64_t(offset) + size; entry += sizeof(Elf32_Sym)) {
            const uint32_t name = elf.u32(entry + FIELD(Elf32_Sym, st_name));
            const uint8_t info = elf.u8(entry + FIELD(Elf32_Sym, st_info));
            const uint8_t type = ELF32_ST_TYPE(info);
            // Name offset 0 means unnamed, which also skips the null entry at the start of the
            // table.
            if (name == 0 || type == STT_SECTION || type == STT_FILE) {
                continue;
            }
            if (name >= strings_size) {
                elf.fail("a symbol name at " + std::to_string(name) + " lies outside the string table");
            }
            const char* text = reinterpret_cast<const char*>(elf.at(strings + name));
            // The search is limited to what is left of the string table, so reaching that limit
            // means there was no NUL. For a name at 7 in a table of 10 bytes, at most 3 bytes are
            // looked at.
            const size_t length = strnlen(text, strings_size - name);
            if (length == strings_size - name) {
                elf.fail("a symbol name runs past the end of the string table");
            }
            const std::string symbol(text, length);
            const uint32_t value = elf.u32(entry + FIELD(Elf32_Sym, st_value));
            // Hides the section's size inside the loop body only; the loop condition still uses
            // the section's.
            const uint32_t size = elf.u32(entry + FIELD(Elf32_Sym, st_size));
            // Everything that is not local counts as global here, weak symbols included.
            const bool global = ELF32_ST_BIND(info) != STB_LOCAL;
            // emplace leaves an existing entry alone, so its result tells whether the name is new.
            // A local 0x100 followed by a global 0x200 ends as 0x200, and a further local of that
            // name changes nothing.
            const bool inserted = symbols.emplace(symbol, value).second;
            if (inserted || global) {
                symbols[symbol] = value;
                if (size != 0) {
                    result.symbol_sizes[symbol] = size;
                } else {
                    // A replaced symbol may have left a size behind, which must not be paired with
                    // the new value. A name missing from symbol_sizes therefore has no recorded
                    // size.
                    result.symbol_sizes.erase(symbol);
                }
            }
        }
    }
}

}  // namespace

// The header check must run first, because the later steps read header fields without checking the
// length again. The name is used only in error messages.
elf_file parse_elf(const std::vector<uint8_t>& bytes, const std::string& name) {
    const elf_bytes elf(name, bytes);
    check_header(elf);
    elf_file result;
    result.entry = elf.u32(FIELD(Elf32_Ehdr, e_entry));
    result.segments = read_segments(elf);
    read_symbols(elf, result);
    return result;
}

// The file's bytes are needed only until parse_elf() returns, as the result holds copies of what
// it keeps.
elf_file read_elf(const std::string& path) { return parse_elf(host::read_file(path, "ELF file", max_file_size), path); }

}  // namespace elf32
