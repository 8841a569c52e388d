// The stream that mkbootimage compresses: its header and its data, as
// liblzma reads them back out of the boot image.
#include <lzma.h>

#include "tool_fixture.h"

namespace image_test {
namespace {

// Something like a kernel: runs of text, zero pages and noisy stretches.
std::vector<uint8_t> sample_kernel(size_t size) {
    std::vector<uint8_t> kernel(size);
    uint32_t noise = 12345;
    for (size_t i = 0; i < size; ++i) {
        noise = noise * 1103515245u + 12345u;
        switch ((i / 4096) % 3) {
        case 0: kernel[i] = static_cast<uint8_t>("kernel text "[i % 12]); break;
        case 1: kernel[i] = 0; break;
        default: kernel[i] = static_cast<uint8_t>(noise >> 24); break;
        }
    }
    return kernel;
}

// Decodes a .lzma stream whole; false if liblzma does not reach its end.
bool lzma_decodes(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output, size_t capacity) {
    lzma_stream decoder = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&decoder, UINT64_MAX) != LZMA_OK) return false;
    output.assign(capacity, 0);
    decoder.next_in = stream.data();
    decoder.avail_in = stream.size();
    decoder.next_out = output.data();
    decoder.avail_out = output.size();
    const lzma_ret code = lzma_code(&decoder, LZMA_FINISH);
    output.resize(output.size() - decoder.avail_out);
    const bool all_input_used = decoder.avail_in == 0;
    lzma_end(&decoder);
    return code == LZMA_STREAM_END && all_input_used;
}

uint64_t little_endian(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
    uint64_t value = 0;
    for (size_t i = count; i-- > 0;) value = value << 8 | bytes.at(offset + i);
    return value;
}

struct compression_case {
    const char* name;
    std::vector<std::string> options;
    uint8_t properties;
    uint32_t dictionary_size;
    bool end_marker;
};

const compression_case compression_cases[] = {
    {"defaults", {}, 0x6D, 0x00800000, false},
    {"chosen_with_end_marker", {"--lc", "3", "--lp", "1", "--pb", "0", "--dict", "65536", "--end-marker"}, 12, 65536,
     true},
    {"pb_4_hex_dictionary", {"--lc", "0", "--lp", "0", "--pb", "4", "--dict", "0x100000"}, 180, 0x100000, false},
};

void PrintTo(const compression_case& c, std::ostream* out) { *out << c.name; }

class compressed_stream : public mkbootimage_run, public testing::WithParamInterface<compression_case> {};

TEST_P(compressed_stream, carries_the_kernel_with_its_true_size) {
    const std::vector<uint8_t> kernel = sample_kernel(200'003);
    host::write_file(dir.path("kernel"), kernel);
    std::vector<std::string> arguments = GetParam().options;
    for (const std::string& more : {std::string("--loader-elf"), loader_elf_path(), dir.path("kernel"), boot_path()}) {
        arguments.push_back(more);
    }
    const host::program_result result = mkbootimage(arguments);
    ASSERT_EQ(result.exit_code, 0) << result.err;

    // The stream as the boot image carries it, from compressed_stream_start on.
    const uint32_t offset = read_elf_view(loader_elf_path()).symbol("compressed_stream_start") - link_address;
    const std::vector<uint8_t> text = read_elf_view(boot_path()).contents(".text");
    const std::vector<uint8_t> stream(text.begin() + offset, text.end());

    EXPECT_EQ(stream.at(0), GetParam().properties);
    EXPECT_EQ(little_endian(stream, 1, 4), GetParam().dictionary_size);
    EXPECT_EQ(little_endian(stream, 5, 8), kernel.size());

    std::vector<uint8_t> decoded;
    ASSERT_TRUE(lzma_decodes(stream, decoded, kernel.size() + 1));
    EXPECT_TRUE(decoded == kernel);

    // With the size marked unknown, only a stream with an end marker decodes.
    std::vector<uint8_t> unsized = stream;
    std::fill(unsized.begin() + 5, unsized.begin() + 13, 0xFF);
    EXPECT_EQ(lzma_decodes(unsized, decoded, kernel.size() + 1), GetParam().end_marker);
}

INSTANTIATE_TEST_SUITE_P(choices, compressed_stream, testing::ValuesIn(compression_cases),
                         [](const testing::TestParamInfo<compression_case>& info) {
                             return std::string(info.param.name);
                         });

// 0x17A0000 bytes end at 0x817FFFFF, right below the loader.
TEST_F(mkbootimage_run, kernel_filling_the_window_fits) {
    host::write_file(dir.path("kernel"), std::vector<uint8_t>(kernel_window, 0));
    ASSERT_EQ(mkbootimage({"--raw", raw_path(), dir.path("kernel"), boot_path()}).exit_code, 0);
    const std::vector<uint8_t> raw = host::read_file(raw_path());
    EXPECT_EQ(little_endian(raw, stream_offset() + 5, 8), kernel_window);
}

}  // namespace
}  // namespace image_test
