// What mkbootimage refuses: one line on stderr naming the rule and the
// numbers, a non-zero exit, and no output left behind.
#include <algorithm>
#include <filesystem>

#include "host/stream_header.h"
#include "tests/decoder/symbol_encoder.h"
#include "tests/decoder/test_streams.h"
#include "tool_fixture.h"

namespace image_test {
namespace {

enum class input_kind { none, file, directory };

struct refusal_case {
    const char* name;
    input_kind input;
    std::vector<uint8_t> (*content)();  // the INPUT file's bytes
    std::vector<std::string> arguments; // IN, OUT and DIR stand for the scratch paths
    const char* message;                // a fragment of the one line
    int exit_code;
    bool stream_rule;                   // --no-check lets it through
};

std::vector<uint8_t> nothing() { return {}; }
std::vector<uint8_t> small_kernel() { return std::vector<uint8_t>(1000, 0x11); }
std::vector<uint8_t> kernel_one_byte_too_large() { return std::vector<uint8_t>(kernel_window + 1, 0); }
std::vector<uint8_t> stream_17_bytes() { return crafted_stream(0x5D, 1u << 23, 100, 4); }
std::vector<uint8_t> properties_225() { return crafted_stream(225, 1u << 23, 100, 32); }
std::vector<uint8_t> properties_255() { return crafted_stream(255, 1u << 23, 100, 32); }
std::vector<uint8_t> size_zero() { return crafted_stream(0x5D, 1u << 23, 0, 32); }
std::vector<uint8_t> size_unknown() { return crafted_stream(0x5D, 1u << 23, ~uint64_t{0}, 32); }
std::vector<uint8_t> size_beyond_window() { return crafted_stream(0x5D, 1u << 23, kernel_window + 1, 32); }
std::vector<uint8_t> size_above_32_bits() { return crafted_stream(0x5D, 1u << 23, (uint64_t{1} << 32) + 5, 32); }
std::vector<uint8_t> lc_8_lp_4() { return crafted_stream(44, 1u << 23, 100, 32); }
std::vector<uint8_t> good_stream() { return valid_stream(32); }

// A real stream of a kernel with repeats from far back, its header changed.
std::vector<uint8_t> real_stream(uint32_t dictionary_size, uint64_t size_change) {
    const std::vector<uint8_t> kernel = lzma_test::mixed_input(100000, 11);
    const std::vector<uint8_t> data = lzma_test::liblzma_encode(kernel, {1, 2, 2}, false);
    std::vector<uint8_t> stream = host::header_bytes({0x6D, dictionary_size, kernel.size() + size_change});
    stream.insert(stream.end(), data.begin(), data.end());
    return stream;
}
std::vector<uint8_t> header_one_byte_short() { return real_stream(1u << 23, ~uint64_t{0}); }
std::vector<uint8_t> dictionary_4096() { return real_stream(4096, 0); }
std::vector<uint8_t> header_size_of_the_window() {
    std::vector<uint8_t> stream = real_stream(1u << 23, 0);
    host::set_uncompressed_size(stream, kernel_window);
    return stream;
}

const char usage[] = "usage: mkbootimage";

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.name; }

const refusal_case refusal_cases[] = {
    {"missing_kernel", input_kind::none, nothing, {"IN", "OUT"}, "cannot read kernel image", 1, false},
    {"missing_stream", input_kind::none, nothing, {"--stream", "IN", "OUT"}, "cannot read stream", 1, false},
    {"kernel_is_a_directory", input_kind::directory, nothing, {"IN", "OUT"}, "not a regular file", 1, false},
    {"empty_kernel", input_kind::file, nothing, {"IN", "OUT"}, "kernel image is empty", 1, false},
    {"kernel_beyond_window", input_kind::file, kernel_one_byte_too_large, {"IN", "OUT"},
     "kernel image is 24,772,609 bytes; the kernel window holds 24,772,608", 1, false},
    {"lc_plus_lp_above_4", input_kind::file, small_kernel, {"--lc", "3", "--lp", "2", "IN", "OUT"},
     "liblzma encodes only lc + lp <= 4: compress elsewhere and give the stream with --stream", 1, false},
    {"stream_without_range_coder_start", input_kind::file, stream_17_bytes, {"--stream", "IN", "OUT"},
     "stream is 17 bytes; it needs at least 18", 1, true},
    {"properties_225", input_kind::file, properties_225, {"--stream", "IN", "OUT"},
     "properties byte is 225; it must be below 225", 1, true},
    {"properties_255", input_kind::file, properties_255, {"--stream", "IN", "OUT"},
     "properties byte is 255; it must be below 225", 1, true},
    {"size_zero", input_kind::file, size_zero, {"--stream", "IN", "OUT"}, "uncompressed size is 0;", 1, true},
    {"size_unknown", input_kind::file, size_unknown, {"--stream", "IN", "OUT"}, "all ones (unknown)", 1, true},
    {"size_beyond_window", input_kind::file, size_beyond_window, {"--stream", "IN", "OUT"},
     "uncompressed size is 24,772,609 bytes; the kernel window holds 24,772,608", 1, true},
    {"size_above_32_bits", input_kind::file, size_above_32_bits, {"--stream", "IN", "OUT"},
     "uncompressed size is 4,294,967,301 bytes", 1, true},
    {"table_beyond_default_ram", input_kind::file, lc_8_lp_4, {"--stream", "IN", "OUT"},
     "probability table for lc 8 + lp 4 ends at 0x8", 1, true},
    {"table_beyond_given_ram", input_kind::file, good_stream, {"--stream", "--ram-size", "0x1800000", "IN", "OUT"},
     "behind the end of RAM at 0x81800000", 1, true},
    {"stream_header_one_byte_short", input_kind::file, header_one_byte_short, {"--stream", "IN", "OUT"},
     "stream goes on behind the 99,999 bytes its header gives", 1, true},
    {"stream_dictionary_4096", input_kind::file, dictionary_4096, {"--stream", "IN", "OUT"},
     "stream decodes with the loader's decoder but not with liblzma: a data error after", 1, true},
    {"stream_header_size_of_the_window", input_kind::file, header_size_of_the_window, {"--stream", "IN", "OUT"},
     "stream data end too soon", 1, true},
    {"output_directory_missing", input_kind::file, good_stream, {"--stream", "IN", "DIR/none/boot.elf"},
     "none/boot.elf': No such file or directory", 1, false},
    {"raw_output_directory_missing", input_kind::file, good_stream,
     {"--stream", "--raw", "DIR/none/raw.bin", "IN", "OUT"}, "none/raw.bin': No such file or directory", 1, false},
    {"no_arguments", input_kind::none, nothing, {}, "got 0 file arguments", 64, false},
    {"one_file", input_kind::file, small_kernel, {"IN"}, "got 1 file argument", 64, false},
    {"three_files", input_kind::file, small_kernel, {"IN", "OUT", "OUT"}, "got 3 file arguments", 64, false},
    {"unknown_option", input_kind::file, small_kernel, {"--fast", "IN", "OUT"}, "unknown option '--fast'", 64, false},
    {"unknown_short_options_first", input_kind::file, small_kernel, {"-xy", "IN", "OUT"}, "unknown option '-x'", 64,
     false},
    {"unknown_short_options_last", input_kind::file, small_kernel, {"IN", "OUT", "-xy"}, "unknown option '-x'", 64,
     false},
    {"lc_beyond_32_bits", input_kind::file, small_kernel, {"--lc", "4294967296", "IN", "OUT"},
     "--lc takes a count up to 8, not '4294967296'", 64, false},
    {"missing_value", input_kind::file, small_kernel, {"IN", "OUT", "--lc"}, "option '--lc' needs a value", 64, false},
    {"lc_out_of_range", input_kind::file, small_kernel, {"--lc", "9", "IN", "OUT"}, "--lc takes a count up to 8, not '9'", 64, false},
    {"pb_out_of_range", input_kind::file, small_kernel, {"--pb", "5", "IN", "OUT"}, "--pb takes a count up to 4, not '5'", 64, false},
    {"count_not_a_number", input_kind::file, small_kernel, {"--dict", "8M", "IN", "OUT"}, "--dict takes a count", 64,
     false},
    {"dictionary_too_small", input_kind::file, small_kernel, {"--dict", "4095", "IN", "OUT"},
     "--dict takes a count from 4,096 to 1,610,612,736, not '4095'", 64, false},
    {"ram_beyond_kseg0", input_kind::file, good_stream, {"--stream", "--ram-size", "0x20000001", "IN", "OUT"},
     "--ram-size takes a count up to 536,870,912", 64, false},
    {"compression_with_stream", input_kind::file, good_stream, {"--stream", "--lc", "1", "IN", "OUT"},
     "a --stream is carried as it is", 64, false},
};

class mkbootimage_refusal : public mkbootimage_run, public testing::WithParamInterface<refusal_case> {
protected:
    std::string expand(const std::string& argument) const {
        std::string expanded = argument;
        for (const auto& [name, path] : {std::pair<std::string, std::string>{"IN", dir.path("input")},
                                         {"OUT", boot_path()}, {"DIR", dir.directory()}}) {
            if (expanded.compare(0, name.size(), name) == 0) expanded = path + expanded.substr(name.size());
        }
        return expanded;
    }

    std::vector<std::string> arguments(bool no_check) const {
        std::vector<std::string> expanded;
        if (no_check) expanded.push_back("--no-check");
        for (const std::string& argument : GetParam().arguments) expanded.push_back(expand(argument));
        return expanded;
    }

    void SetUp() override {
        if (GetParam().input == input_kind::file) host::write_file(dir.path("input"), GetParam().content());
        if (GetParam().input == input_kind::directory) std::filesystem::create_directory(dir.path("input"));
    }

    // Nothing but the input in the scratch directory: no output, no temporary file.
    void expect_nothing_written() const {
        std::vector<std::string> left = dir.entries();
        left.erase(std::remove(left.begin(), left.end(), "input"), left.end());
        EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    }
};

TEST_P(mkbootimage_refusal, names_the_rule_and_writes_nothing) {
    const host::program_result result = mkbootimage(arguments(false));
    EXPECT_EQ(result.exit_code, GetParam().exit_code);
    EXPECT_NE(result.err.find(expand(GetParam().message)), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("mkbootimage: ", 0), 0u) << result.err;
    // One line; a misuse adds the usage line.
    const size_t lines = static_cast<size_t>(std::count(result.err.begin(), result.err.end(), '\n'));
    EXPECT_EQ(lines, GetParam().exit_code == 64 ? 2u : 1u) << result.err;
    if (GetParam().exit_code == 64) {
        EXPECT_NE(result.err.find(usage), std::string::npos);
    }
    EXPECT_EQ(result.out, "");
    expect_nothing_written();
}

// --no-check lets every broken stream through, for tests of the loader's own failures.
TEST_P(mkbootimage_refusal, no_check_passes_only_the_stream_rules) {
    const host::program_result result = mkbootimage(arguments(true));
    if (GetParam().stream_rule) {
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(std::filesystem::exists(boot_path()));
    } else {
        EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
        expect_nothing_written();
    }
}

INSTANTIATE_TEST_SUITE_P(inputs, mkbootimage_refusal, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<refusal_case>& info) { return std::string(info.param.name); });

// Start-up copies the image up from 0x80060000 to 0x81800000: the copied
// span (up to loader_image_end) may be exactly the distance between them.
TEST_F(mkbootimage_run, self_copy_span_up_to_the_link_address) {
    const uint32_t largest_stream = kernel_window - stream_offset();
    host::write_file(dir.path("stream"), valid_stream(largest_stream - 13));
    EXPECT_EQ(mkbootimage({"--stream", "--no-check", "--ram-size", "0x4000000", dir.path("stream"), boot_path()}).exit_code, 0);

    host::write_file(dir.path("stream"), valid_stream(largest_stream - 13 + 1));
    const host::program_result result =
        mkbootimage({"--stream", "--no-check", dir.path("stream"), dir.path("too-large.elf")});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("raw loader image spans 24,772,640 bytes up to loader_image_end"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("overlap its destination at 0x81800000"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path("too-large.elf")));
}

// Properties whose table does not fit the default RAM fit a larger one.
// (A real stream with lc 8 and lp 4, which liblzma cannot write, so that
// every check applies.)
TEST_F(mkbootimage_run, larger_ram_holds_the_widest_table) {
    lzma_test::symbol_encoder encoder(8, 4, 0);
    for (const char c : std::string("widest table")) encoder.literal(static_cast<uint8_t>(c));
    std::vector<uint8_t> stream = host::header_bytes({44, 1u << 23, 12});
    const std::vector<uint8_t> data = encoder.finish();
    stream.insert(stream.end(), data.begin(), data.end());
    host::write_file(dir.path("stream"), stream);
    const host::program_result in_default_ram = mkbootimage({"--stream", dir.path("stream"), boot_path()});
    EXPECT_EQ(in_default_ram.exit_code, 1);
    EXPECT_NE(in_default_ram.err.find("probability table for lc 8 + lp 4"), std::string::npos) << in_default_ram.err;
    const host::program_result in_larger_ram =
        mkbootimage({"--stream", "--ram-size", "0x4000000", dir.path("stream"), boot_path()});
    EXPECT_EQ(in_larger_ram.exit_code, 0) << in_larger_ram.err;
}

}  // namespace
}  // namespace image_test
