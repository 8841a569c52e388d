// The raw loader image and the link-time constants that mkbootimage's link
// lays out around a carried stream.
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "tool_fixture.h"

namespace image_test {
namespace {

struct size_case {
    const char* name;
    uint32_t beyond_multiple_of_32;  // raw image size mod 32
    uint32_t copy_tail;              // loader_image_end - compressed_stream_end
};

const size_case size_cases[] = {
    {"raw_size_multiple_of_32", 0, 0},
    {"raw_size_multiple_of_32_plus_1", 1, 31},
};

void PrintTo(const size_case& c, std::ostream* out) { *out << c.name; }

class link_constants : public mkbootimage_run, public testing::WithParamInterface<size_case> {};

TEST_P(link_constants, follow_from_the_stream_length) {
    const uint32_t offset = stream_offset();
    // Sizes a little beyond the code and texts, with the wanted remainder.
    const uint32_t raw_size = ((offset + 64) & ~31u) + GetParam().beyond_multiple_of_32;
    const std::vector<uint8_t> stream = valid_stream(raw_size - offset - 13);
    ASSERT_EQ(build_around(stream).exit_code, 0);

    const std::vector<uint8_t> raw = host::read_file(raw_path());
    ASSERT_EQ(raw.size(), raw_size);
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), raw.begin() + offset)) << "stream behind the texts";

    const elf_view loader = read_elf_view(loader_elf_path());
    EXPECT_EQ(loader.contents(".text"), raw);
    EXPECT_EQ(loader.section(".text").address, link_address);
    EXPECT_EQ(loader.symbol("startup"), link_address);
    EXPECT_EQ(loader.symbol("compressed_stream_start"), link_address + offset);
    EXPECT_EQ(loader.symbol("compressed_stream_end"), link_address + raw_size);
    EXPECT_EQ(loader.symbol("loader_image_end"), link_address + raw_size + GetParam().copy_tail);
    EXPECT_EQ(loader.symbol("loader_image_end") % 32, 0u);
    EXPECT_EQ(loader.symbol("loader_globals"), loader.symbol("loader_image_end"));
    EXPECT_EQ(loader.symbol("globals_end"), loader.symbol("loader_image_end") + 32);
    EXPECT_EQ(loader.symbol("stack_top"), loader.symbol("globals_end") + 8192);

    // The boot image carries the same bytes, and its symbols measure them.
    const elf_view boot = read_elf_view(boot_path());
    EXPECT_EQ(boot.contents(".text"), raw);
    EXPECT_EQ(big_endian_32(boot.file, 0x34 + 16), raw_size);  // p_filesz
    EXPECT_EQ(boot.symbol("_binary_loader_bin_size"), raw_size);
    EXPECT_EQ(boot.symbol("_binary_loader_bin_end") - boot.symbol("_binary_loader_bin_start"), raw_size);
}

INSTANTIATE_TEST_SUITE_P(sizes, link_constants, testing::ValuesIn(size_cases),
                         [](const testing::TestParamInfo<size_case>& info) { return std::string(info.param.name); });

// One constant text of the raw image: where it starts and what it says.
struct constant_text {
    uint32_t offset;
    std::string text;
};

// Splits [from, to) into NUL-terminated texts, each starting at a multiple
// of 4 with zero bytes up to the next; fails on anything else.
testing::AssertionResult split_texts(const std::vector<uint8_t>& raw, uint32_t from, uint32_t to,
                                     std::vector<constant_text>& texts) {
    if (from % 4 != 0) return testing::AssertionFailure() << "texts begin at unaligned offset " << from;
    uint32_t at = from;
    while (at < to) {
        constant_text found{at, {}};
        while (at < to && raw[at] != 0) {
            const uint8_t byte = raw[at++];
            if (byte != '\n' && (byte < 0x20 || byte > 0x7E)) {
                return testing::AssertionFailure() << "byte " << int{byte} << " at offset " << at - 1
                                                   << " is not text";
            }
            found.text.push_back(static_cast<char>(byte));
        }
        if (at == to) return testing::AssertionFailure() << "text at offset " << found.offset << " has no NUL";
        ++at;  // the NUL
        for (; at % 4 != 0; ++at) {
            if (at >= to || raw[at] != 0) return testing::AssertionFailure() << "no zero fill at offset " << at;
        }
        texts.push_back(found);
    }
    return testing::AssertionSuccess();
}

// End of the last function: where the constant texts begin.
uint32_t code_end(const elf_view& loader) {
    uint32_t end = 0;
    for (const auto& [name, symbol] : loader.symbols) {
        if (symbol.type == STT_FUNC) end = std::max(end, symbol.value + symbol.size);
    }
    return ((end - link_address) + 3) & ~3u;
}

TEST_F(mkbootimage_run, eleven_texts_each_aligned_and_the_stream_right_behind) {
    ASSERT_EQ(build_around(valid_stream(64)).exit_code, 0);
    const std::vector<uint8_t> raw = host::read_file(raw_path());
    const elf_view loader = read_elf_view(loader_elf_path());
    const uint32_t stream_start = loader.symbol("compressed_stream_start") - link_address;

    std::vector<constant_text> texts;
    ASSERT_TRUE(split_texts(raw, code_end(loader), stream_start, texts));
    ASSERT_EQ(texts.size(), 11u);

    const std::multiset<std::string> fixed{
        "",  // the formatter's end marker
        "fatal error in lp_Print!",
        "\n\nQuellor kernel loader for AR7XXX/AR9XXX\n",
        "Incorrect LZMA stream properties!\n",
        "\nSystem halted!\n",
        "Decompressing kernel... ",
        "done!\n",
        "Starting kernel at %08x...\n\n",
        "failed, ",
        "data error!\n",
    };
    std::multiset<std::string> others;
    for (const constant_text& text : texts) others.insert(text.text);
    for (const std::string& text : fixed) {
        const auto found = others.find(text);
        ASSERT_NE(found, others.end()) << "missing text \"" << text << "\"";
        others.erase(found);
    }
    // The banner's second line: one line of plain text.
    ASSERT_EQ(others.size(), 1u);
    const std::string& second_line = *others.begin();
    EXPECT_GT(second_line.size(), 1u);
    EXPECT_EQ(second_line.find('%'), std::string::npos);
    EXPECT_EQ(second_line.find('\n'), second_line.size() - 1) << "one LF, at the end";
}

// The cross tools read the boot image as the boot firmware and a debugger would.
TEST_F(mkbootimage_run, binutils_read_the_boot_image) {
    ASSERT_EQ(build_around(valid_stream(100)).exit_code, 0);
    const uint32_t raw_size = static_cast<uint32_t>(host::read_file(raw_path()).size());
    char load_line[96];
    std::snprintf(load_line, sizeof load_line, "LOAD           0x001000 0x80060000 0x80060000 0x%05x 0x%05x R E 0x1000",
                  raw_size, raw_size);

    const host::program_result readelf = host::run_captured({TARGET_READELF, "-a", "-W", boot_path()});
    EXPECT_EQ(readelf.exit_code, 0);
    EXPECT_EQ(readelf.err, "");
    EXPECT_NE(readelf.out.find(load_line), std::string::npos) << readelf.out;
    EXPECT_NE(readelf.out.find("Entry point address:               0x80060000"), std::string::npos);
    EXPECT_NE(readelf.out.find("Flags:                             0x0\n"), std::string::npos);
    for (const char* symbol : {" startup", " _binary_loader_bin_start", " _binary_loader_bin_end"}) {
        EXPECT_NE(readelf.out.find(symbol), std::string::npos) << symbol;
    }

    const host::program_result headers = host::run_captured({TARGET_OBJDUMP, "-h", boot_path()});
    EXPECT_EQ(headers.exit_code, 0);
    EXPECT_EQ(headers.err, "");
    EXPECT_NE(headers.out.find("80060000  80060000  00001000"), std::string::npos) << headers.out;

    const host::program_result symbols = host::run_captured({TARGET_OBJDUMP, "-t", boot_path()});
    EXPECT_EQ(symbols.exit_code, 0);
    EXPECT_EQ(symbols.err, "");
    EXPECT_NE(symbols.out.find("80060000 g       .text\t00000000 startup"), std::string::npos) << symbols.out;
    EXPECT_NE(symbols.out.find("*ABS*\t00000000 _binary_loader_bin_size"), std::string::npos) << symbols.out;
}

TEST_F(mkbootimage_run, map_prints_the_linked_constants) {
    const host::program_result result = build_around(valid_stream(100), {"--map"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const elf_view loader = read_elf_view(loader_elf_path());

    char expected[64];
    for (const char* name : {"compressed_stream_start", "compressed_stream_end", "loader_image_end", "globals_end",
                             "stack_top"}) {
        std::snprintf(expected, sizeof expected, "0x%08X  %s", loader.symbol(name), name);
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
    }
    // Properties 0x5D: lc 3 + lp 0, a table of 4 * (1846 + 768 * 8) bytes.
    std::snprintf(expected, sizeof expected, "0x%08X  workspace end", loader.symbol("stack_top") + 31960);
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
}

// Under --no-check the map shows the table of the stream's own properties,
// or says why there is none.
TEST_F(mkbootimage_run, map_shows_the_stream_own_table_or_why_there_is_none) {
    const struct {
        std::vector<uint8_t> stream;
        const char* table;  // the stack_top line's text
    } cases[] = {
        {crafted_stream(0, 1u << 23, 100, 32), "probability table, lc 0 + lp 0, 10,456 bytes"},
        {crafted_stream(8 + 9 * 4, 1u << 23, 100, 32), "probability table, lc 8 + lp 4, 12,590,296 bytes"},
        {crafted_stream(230, 1u << 23, 100, 32),
         "probability table unknown: the properties byte 230 is invalid (lc + 9 lp + 45 pb is below 225)"},
        {std::vector<uint8_t>(7, 0x5D), "probability table unknown: the stream has no 13-byte header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const host::program_result result = build_around(c.stream, {"--map"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.out.find(std::string("stack_top               ") + c.table + "\n"), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("workspace end") == std::string::npos,
                  std::string(c.table).find("unknown") != std::string::npos);
    }
}

}  // namespace
}  // namespace image_test
