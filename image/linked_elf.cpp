/*
 * Extracts the entry address, the .text section and the named symbols from a big-endian ELF32 MIPS
 * file held in memory. The file header leads to the section headers, and these lead to the names,
 * the code and the symbols. Reads go through one bounds-checking wrapper, so an offset or size
 * taken from the file ends in a refusal instead of a read past the buffer. Records are copied out
 * in file byte order, and their fields are converted where they are used.
 */
#include "image/linked_elf.h"

#include <elf.h>
#include <endian.h>

#include <cstring>

#include "image/tool_error.h"

namespace mkbootimage {
namespace {

[[noreturn]] void malformed(const std::string& what) { throw refusal("linked loader ELF is malformed: " + what); }

// The file's bytes, every read bounds-checked.
class elf_bytes {
public:
    explicit elf_bytes(const std::vector<uint8_t>& file) : file_(file) {}

    template <typename Record>
    Record record(uint64_t offset) const {
        // Comparing the remaining bytes with the size avoids the sum offset + size, which could
        // wrap for a large offset.
        if (offset > file_.size() || file_.size() - offset < sizeof(Record)) malformed("record beyond the file");
        Record value;
        // Copied rather than cast, since the offset need not be aligned for Record.
        std::memcpy(&value, file_.data() + offset, sizeof value);
        return value;
    }

    std::vector<uint8_t> range(uint64_t offset, uint64_t size) const {
        if (offset > file_.size() || file_.size() - offset < size) malformed("section beyond the file");
        return {file_.begin() + static_cast<long>(offset), file_.begin() + static_cast<long>(offset + size)};
    }

    // A name must end inside its table as well as inside the file. With a table of 10 bytes and
    // index 7, at most 3 bytes are read, and one of them must be the terminating zero.
    std::string name(const Elf32_Shdr& table, uint32_t index) const {
        const uint64_t size = be32toh(table.sh_size);
        if (index >= size) malformed("name beyond its string table");
        const uint64_t start = uint64_t{be32toh(table.sh_offset)} + index;
        std::string text;
        for (uint64_t at = start;; ++at) {
            if (at >= file_.size() || at - start >= size - index) malformed("unterminated name");
            if (file_[at] == 0) break;
            text.push_back(static_cast<char>(file_[at]));
        }
        return text;
    }

private:
    // A reference, so the file's vector must outlive this object.
    const std::vector<uint8_t>& file_;
};

}  // namespace

linked_elf read_linked_elf(const std::vector<uint8_t>& file) {
    const elf_bytes bytes(file);
    const auto header = bytes.record<Elf32_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS32 ||
        header.e_ident[EI_DATA] != ELFDATA2MSB || be16toh(header.e_machine) != EM_MIPS) {
        malformed("not a big-endian ELF32 MIPS file");
    }
    if (be16toh(header.e_shentsize) != sizeof(Elf32_Shdr)) malformed("unexpected section header size");

    std::vector<Elf32_Shdr> sections;
    for (uint32_t i = 0; i < be16toh(header.e_shnum); ++i) {
        sections.push_back(bytes.record<Elf32_Shdr>(uint64_t{be32toh(header.e_shoff)} + i * sizeof(Elf32_Shdr)));
    }
    const uint32_t names_index = be16toh(header.e_shstrndx);
    if (names_index >= sections.size()) malformed("no section name table");

    linked_elf elf;
    elf.entry = be32toh(header.e_entry);
    bool have_text = false;
    bool have_symbols = false;
    for (const Elf32_Shdr& section : sections) {
        // Read for every section, wanted or not, so one bad name anywhere refuses the whole file.
        const std::string name = bytes.name(sections[names_index], be32toh(section.sh_name));
        if (name == ".text") {
            elf.text_address = be32toh(section.sh_addr);
            elf.text = bytes.range(be32toh(section.sh_offset), be32toh(section.sh_size));
            have_text = true;
        } else if (be32toh(section.sh_type) == SHT_SYMTAB) {
            // For a symbol table, sh_link is the index of the string table that holds its symbols'
            // names.
            const uint32_t names = be32toh(section.sh_link);
            if (names >= sections.size()) malformed("symbol table without names");
            const uint32_t count = be32toh(section.sh_size) / sizeof(Elf32_Sym);
            // Entry 0 of an ELF symbol table is reserved and names nothing. The division above
            // rounds down, so a partial entry at the end is ignored.
            for (uint32_t i = 1; i < count; ++i) {
                const auto entry = bytes.record<Elf32_Sym>(uint64_t{be32toh(section.sh_offset)} + i * sizeof(Elf32_Sym));
                const std::string symbol = bytes.name(sections[names], be32toh(entry.st_name));
                // When two symbols share a name, the later entry's value replaces the earlier one.
                if (!symbol.empty()) elf.symbols[symbol] = be32toh(entry.st_value);
            }
            have_symbols = true;
        }
    }
    // Flags record presence, so a .text section of zero bytes still counts as found.
    if (!have_text) malformed("no .text section");
    if (!have_symbols) malformed("no symbol table");
    return elf;
}

}  // namespace mkbootimage
