// read_elf(): a linked big-endian MIPS executable is read whole; anything
// malformed is refused with one line that says what is wrong.
#include <gtest/gtest.h>

#include <functional>

#include "tests/board/test_files.h"
#include "host/files.h"
#include "host/scratch_directory.h"

namespace {

using bytes = std::vector<uint8_t>;

// Assembles a big-endian word byte by byte, whatever the host's byte order. The offset is not
// checked, so four bytes must exist there. The casts keep a top byte of 0x80 or more from being
// shifted into the sign of an int.
uint32_t get32(const bytes& file, size_t offset) {
    return uint32_t(file[offset]) << 24 | uint32_t(file[offset + 1]) << 16 | uint32_t(file[offset + 2]) << 8 |
           file[offset + 3];
}
// The inverse of get32(): index 0 takes the top byte (shift 24) and index 3 the lowest (shift 0).
void put32(bytes& file, size_t offset, uint32_t value) {
    for (int index = 0; index < 4; ++index) file[offset + index] = uint8_t(value >> (24 - 8 * index));
}

// The file offset of the first PT_LOAD program header.
size_t load_header(const bytes& file) {
    // ELF32 header fields: the table's offset is the word at 28, its entry count the halfword at
    // 44. Each entry is 32 bytes and starts with its type, 1 being PT_LOAD.
    const uint32_t phoff = get32(file, 28);
    const uint32_t phnum = uint32_t(file[44]) << 8 | file[45];
    for (uint32_t index = 0; index < phnum; ++index) {
        if (get32(file, phoff + 32 * index) == 1) return phoff + 32 * index;
    }
    throw std::runtime_error("no PT_LOAD in the test image");
}

TEST(read_elf, reads_entry_segment_and_symbols) {
    const bytes file = host::read_file(board_test::image_path("snippets"));
    const board::elf_file elf = board_test::read_image("snippets");
    EXPECT_EQ(elf.entry, 0x80060000u);
    ASSERT_EQ(elf.segments.size(), 1u);
    const size_t header = load_header(file);
    EXPECT_EQ(elf.segments[0].vaddr, 0x80060000u);
    // In a program header the file offset is at 4, the address at 8, the size in the file at 16
    // and the size in memory at 20. The cases below damage these same fields.
    const uint32_t offset = get32(file, header + 4);
    const uint32_t size = get32(file, header + 16);
    EXPECT_EQ(elf.segments[0].bytes, bytes(file.begin() + offset, file.begin() + offset + size));
    EXPECT_EQ(elf.symbols.at("image_start"), 0x80060000u);
    EXPECT_GT(elf.symbols.at("call_record"), elf.symbols.at("uart_send"));
}

TEST(read_elf, keeps_the_sizes_of_symbols_that_have_one) {
    const board::elf_file elf = board::read_elf(SAMPLE_KERNEL_ELF);
    // kernel_entry has a .size in its assembly, halt (a plain label) none.
    ASSERT_TRUE(elf.symbol_sizes.count("kernel_entry"));
    // The size of kernel_entry takes in the halt label and the two instructions (8 bytes) from
    // there on, hence the distance between the symbols plus 8.
    EXPECT_EQ(elf.symbol_sizes.at("kernel_entry"), elf.symbols.at("halt") - elf.symbols.at("kernel_entry") + 8);
    EXPECT_EQ(elf.symbol_sizes.count("halt"), 0u);
    EXPECT_GT(elf.symbol_sizes.at("sample_kernel_main"), 0u);
}

struct malformed_case {
    const char* name;
    // Changes a copy of a good image in place; it may also resize it.
    std::function<void(bytes&)> damage;
    const char* says;
};

TEST(read_elf, refuses_malformed_files_with_one_line) {
    // Each case breaks one property, so that the intended check is the one that answers. Bytes 4
    // and 5 hold the class and byte order; 17 and 19 are the low bytes of the file type and the
    // machine.
    const std::vector<malformed_case> cases = {
        {"empty", [](bytes& f) { f.clear(); }, "not an ELF file"},
        {"bad magic", [](bytes& f) { f[1] = 'X'; }, "not an ELF file"},
        {"64-bit", [](bytes& f) { f[4] = 2; }, "not a 32-bit ELF file"},
        {"little-endian", [](bytes& f) { f[5] = 1; }, "not a big-endian ELF file"},
        {"not MIPS", [](bytes& f) { f[19] = 3; }, "not a MIPS ELF file"},
        {"relocatable", [](bytes& f) { f[17] = 1; }, "not an executable ELF file"},
        {"program headers past the end", [](bytes& f) { put32(f, 28, uint32_t(f.size()) - 8); },
         "the program header table"},
        {"segment past the end",
         [](bytes& f) {
             // Both sizes change together: a memory size that differed from the file size could
             // bring up the zero-filled complaint instead.
             put32(f, load_header(f) + 16, uint32_t(f.size()));
             put32(f, load_header(f) + 20, uint32_t(f.size()));
         },
         "runs past the end of the file"},
        {"segment past the end of the address space",
         [](bytes& f) {
             // Only 16 bytes remain from 0xFFFFFFF0 to the end of the 32-bit address space, so a
             // longer segment would wrap round to address 0.
             put32(f, load_header(f) + 8, 0xFFFFFFF0);
             put32(f, load_header(f) + 20, get32(f, load_header(f) + 16));
         },
         "past the end of the address space"},
        {"zero-filled part", [](bytes& f) { put32(f, load_header(f) + 20, get32(f, load_header(f) + 16) + 4); },
         "zero-filled"},
        {"truncated", [](bytes& f) { f.resize(get32(f, load_header(f) + 4) + 8); }, "runs past the end"},
        {"no loadable segment", [](bytes& f) { put32(f, load_header(f), 0); }, "no loadable segment"},
        {"section headers past the end", [](bytes& f) { put32(f, 32, uint32_t(f.size())); },
         "the section header table"},
    };
    const bytes good = host::read_file(board_test::image_path("handoff"));
    host::scratch_directory scratch;
    for (const malformed_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up.
        bytes file = good;
        c.damage(file);
        const std::string path = scratch.path("damaged.elf");
        host::write_file(path, file);
        // The message is examined, not just the type of the exception, hence a try block in place
        // of EXPECT_THROW. Reaching the line after read_elf() means that the damaged file was
        // accepted.
        try {
            board::read_elf(path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            // rfind() from position 0 can match only at the start, so this requires the message to
            // begin with the path.
            EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
        }
    }
}

TEST(read_elf, refuses_a_missing_file) {
    host::scratch_directory scratch;
    EXPECT_THROW(board::read_elf(scratch.path("missing.elf")), std::runtime_error);
}

}  // namespace
