// The boot image writer against the boot image's layout, field by field.
#include "image/boot_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace {

using image_test::big_endian_16;
using image_test::big_endian_32;

// The 412 bytes from T on are 96 of symbols, 81 and 33 of strings, 2 of fill and 5 * 40 of section
// headers.
struct wrap_case {
    const char* name;
    uint32_t raw_size;       // S
    uint32_t symtab_offset;  // T: the first multiple of 4 at or above 0x1000 + S
    uint32_t text_fill;      // zero bytes between .text and .symtab
    uint32_t file_length;    // T + 412
};

// For 13 raw bytes the text ends at 0x100D and is filled up to 0x1010, hence 3 zero bytes.
const wrap_case wrap_cases[] = {
    {"multiple_of_4", 8, 0x1008, 0, 0x1008 + 412},
    {"multiple_of_4_plus_1", 13, 0x1010, 3, 0x1010 + 412},
    {"multiple_of_4_plus_3", 15, 0x1010, 1, 0x1010 + 412},
    // The carried kernel's raw loader image: .symtab at 0x4cd7c4, .strtab at
    // 0x4cd824, .shstrtab at 0x4cd875, 5,036,384 bytes in all.
    {"carried_image", 0x4cc7c1, 0x4cd7c4, 3, 5036384},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const wrap_case& c, std::ostream* out) { *out << c.name; }

// Each test gets a freshly built image for each row of wrap_cases. The helpers below compute file
// positions from the row's T, not from the header fields, so a wrong offset in the file cannot
// hide a misplaced table.
class boot_image_layout : public testing::TestWithParam<wrap_case> {
protected:
    void SetUp() override {
        raw.resize(GetParam().raw_size);
        // No zero byte in the raw image, so that every fill shows.
        for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i % 251 + 1);
        file = boot_image::build(raw);
    }

    uint32_t t() const { return GetParam().symtab_offset; }
    uint32_t section_word(uint32_t index, uint32_t word) const {
        return big_endian_32(file, t() + 212 + index * 40 + word * 4);
    }
    uint32_t symbol_word(uint32_t index, uint32_t word) const { return big_endian_32(file, t() + index * 16 + word * 4); }

    // Checks the half-open range [from, to), which holds trivially when empty, as with the fill of
    // multiple_of_4. at() throws if the file is too short.
    bool all_zero(size_t from, size_t to) const {
        for (size_t i = from; i < to; ++i) {
            if (file.at(i) != 0) return false;
        }
        return true;
    }

    std::vector<uint8_t> raw;
    std::vector<uint8_t> file;
};

TEST_P(boot_image_layout, elf_header) {
    // Behind the magic number: 32-bit class, big-endian data, ELF version 1.
    const std::vector<uint8_t> identification{0x7F, 'E', 'L', 'F', 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 16), identification);
    EXPECT_EQ(big_endian_16(file, 16), 2);  // executable
    EXPECT_EQ(big_endian_16(file, 18), 8);  // MIPS
    EXPECT_EQ(big_endian_32(file, 20), 1u);
    EXPECT_EQ(big_endian_32(file, 24), 0x80060000u);
    EXPECT_EQ(big_endian_32(file, 28), 0x34u);
    EXPECT_EQ(big_endian_32(file, 32), t() + 212);
    EXPECT_EQ(big_endian_32(file, 36), 0u);
    EXPECT_EQ(big_endian_16(file, 40), 52);
    EXPECT_EQ(big_endian_16(file, 42), 32);
    EXPECT_EQ(big_endian_16(file, 44), 1);
    EXPECT_EQ(big_endian_16(file, 46), 40);
    EXPECT_EQ(big_endian_16(file, 48), 5);
    // The index of .shstrtab, the last of the five sections; section names are looked up there.
    EXPECT_EQ(big_endian_16(file, 50), 4);
}

TEST_P(boot_image_layout, program_header) {
    const uint32_t s = GetParam().raw_size;
    // A loadable segment, readable and executable (5). File size and memory size are both s, so
    // the segment has no zero-filled tail in memory. Its offset and address agree modulo the
    // alignment of 0x1000, as ELF requires.
    const uint32_t expected[8] = {1, 0x1000, 0x80060000, 0x80060000, s, s, 5, 0x1000};
    for (uint32_t word = 0; word < 8; ++word) {
        EXPECT_EQ(big_endian_32(file, 0x34 + word * 4), expected[word]) << "program header word " << word;
    }
}

TEST_P(boot_image_layout, text_and_zero_fills) {
    const uint32_t s = GetParam().raw_size;
    // The ELF header ends at 0x34 and the single program header takes 32 bytes, so the fill starts
    // at 0x54.
    EXPECT_TRUE(all_zero(0x54, 0x1000));
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.begin() + 0x1000));
    EXPECT_EQ(t() - (0x1000 + s), GetParam().text_fill);
    EXPECT_TRUE(all_zero(0x1000 + s, t()));
    // The string tables end at 96 + 81 + 33 = 210; two zero bytes bring the section headers to a
    // multiple of 4.
    EXPECT_TRUE(all_zero(t() + 210, t() + 212));
}

TEST_P(boot_image_layout, section_header_table) {
    const uint32_t s = GetParam().raw_size;
    // In .symtab's row, 3 is the index of its string table and 2 the index of its first global
    // symbol, behind the two local ones. The first column holds offsets into .shstrtab: .text is
    // at 27, behind 1 + 8 + 8 + 10 bytes.
    const uint32_t expected[5][10] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {27, 1, 6, 0x80060000, 0x1000, s, 0, 0, 1, 0},
        {1, 2, 0, 0, t(), 96, 3, 2, 4, 16},
        {9, 3, 0, 0, t() + 96, 81, 0, 0, 1, 0},
        {17, 3, 0, 0, t() + 177, 33, 0, 0, 1, 0},
    };
    for (uint32_t index = 0; index < 5; ++index) {
        for (uint32_t word = 0; word < 10; ++word) {
            EXPECT_EQ(section_word(index, word), expected[index][word]) << "section " << index << " word " << word;
        }
    }
}

TEST_P(boot_image_layout, symbols) {
    const uint32_t s = GetParam().raw_size;
    struct row { uint32_t name, value, info, section; };
    // The info byte has the binding in its high half and the type in its low half: 0x03 is a local
    // section symbol, 0x10 a global one without a type. Names are offsets into .strtab: "startup"
    // at 1 takes 8 bytes with its zero, so the next name is at 9.
    const row expected[6] = {
        {0, 0, 0x00, 0},
        {0, 0x80060000, 0x03, 1},
        {1, 0x80060000, 0x10, 1},        // startup
        {9, s, 0x10, 0xFFF1},            // _binary_loader_bin_size, absolute
        {33, 0x80060000, 0x10, 1},       // _binary_loader_bin_start
        {58, 0x80060000 + s, 0x10, 1},   // _binary_loader_bin_end
    };
    for (uint32_t index = 0; index < 6; ++index) {
        const size_t entry = t() + index * 16;
        EXPECT_EQ(symbol_word(index, 0), expected[index].name) << "symbol " << index;
        EXPECT_EQ(symbol_word(index, 1), expected[index].value) << "symbol " << index;
        EXPECT_EQ(symbol_word(index, 2), 0u) << "symbol " << index << " size";
        EXPECT_EQ(file.at(entry + 12), expected[index].info) << "symbol " << index;
        EXPECT_EQ(file.at(entry + 13), 0) << "symbol " << index << " other";
        EXPECT_EQ(big_endian_16(file, entry + 14), expected[index].section) << "symbol " << index;
    }
}

TEST_P(boot_image_layout, string_tables) {
    // The explicit lengths are needed because both literals begin with a zero byte; without them
    // std::string would stop there and be empty.
    const std::string symbol_names("\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0",
                                   81);
    const std::string section_names("\0.symtab\0.strtab\0.shstrtab\0.text\0", 33);
    EXPECT_EQ(std::string(file.begin() + t() + 96, file.begin() + t() + 177), symbol_names);
    EXPECT_EQ(std::string(file.begin() + t() + 177, file.begin() + t() + 210), section_names);
}

// The flash layer measures the boot image as e_shoff + e_shentsize * e_shnum.
TEST_P(boot_image_layout, section_header_table_ends_the_file) {
    EXPECT_EQ(file.size(), GetParam().file_length);
    // With T this is T + 212 + 40 * 5 = T + 412, so nothing may follow the section headers.
    EXPECT_EQ(file.size(), big_endian_32(file, 32) + big_endian_16(file, 46) * big_endian_16(file, 48));
}

INSTANTIATE_TEST_SUITE_P(raw_sizes, boot_image_layout, testing::ValuesIn(wrap_cases),
                         [](const testing::TestParamInfo<wrap_case>& info) { return std::string(info.param.name); });

}  // namespace
