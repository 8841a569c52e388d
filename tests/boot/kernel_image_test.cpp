// The kernel image at 0x80060000 after a boot, and the cache pass over it.

#include <gtest/gtest.h>

#include "tests/boot/boot_expectations.h"

namespace boot_test {
namespace {

struct kernel_case {
    uint32_t size;
    bool end_marker;
};

// The marker has to be part of the name, because sizes such as 33 occur both with and without it
// and test names must be unique.
std::string case_name(const ::testing::TestParamInfo<kernel_case>& info) {
    return std::to_string(info.param.size) + (info.param.end_marker ? "_with_end_marker" : "");
}

class kernel_image : public ::testing::TestWithParam<kernel_case> {};

// Checks the decoded bytes and then the exact list of cache operations that flush_cache_range
// issued for them.
TEST_P(kernel_image, is_decoded_and_flushed_line_by_line_through_its_last_byte) {
    const kernel_case c = GetParam();
    // The size doubles as the seed, so each size has its own fixed data.
    const bytes kernel = kernel_like(c.size, c.size);
    std::vector<std::string> options;
    if (c.end_marker) options.push_back("--end-marker");
    const built_image image = build_from_kernel("kernel_" + std::to_string(c.size) + (c.end_marker ? "_em" : ""),
                                                kernel, options);
    board::emulated_board board;
    const code_range flush = routine_range(image, "flush_cache_range");
    // Only this routine is traced, at its link address; start-up's own cache pass is therefore not
    // among the events.
    board.trace_range(flush.begin, flush.end);
    const auto result = board.boot(image.boot_image_path, {0, 0, 0, 0}, board::loader_boot_options());

    ASSERT_EQ(result.reason, board::stop_reason::handed_off) << board.uart_output();
    EXPECT_EQ(board.uart_output(), kernel_started_on_wire);
    EXPECT_EQ(board.read_memory(memory_map::kernel_load_address, kernel.size()), kernel);

    // Data cache first, then instruction cache, on every line; no sync.
    const uint32_t lines = (c.size + platform::cache_line_size - 1) / platform::cache_line_size;
    // The line count above rounds up, so that a last partial line counts: 33 bytes make (33 + 31)
    // / 32 = 2 lines and four events.
    const auto& events = board.cpu_events();
    // The exact count rules out extra operations, such as a line too many or a sync, and keeps the
    // indexing below within the list.
    ASSERT_EQ(events.size(), 2u * lines);
    for (uint32_t line = 0; line < lines; ++line) {
        const uint32_t address = memory_map::kernel_load_address + line * platform::cache_line_size;
        const auto& data = events[2 * line];
        const auto& instruction = events[2 * line + 1];
        ASSERT_EQ(data.kind, board::cpu_event::cache);
        // 0x15 is Hit Writeback Invalidate on the data cache and 0x10 is Hit Invalidate on the
        // instruction cache. The data must reach memory first; otherwise an instruction fetch
        // could bring the old bytes back in.
        EXPECT_EQ(data.cache_op, 0x15u);
        EXPECT_EQ(data.address, address);
        ASSERT_EQ(instruction.kind, board::cpu_event::cache);
        EXPECT_EQ(instruction.cache_op, 0x10u);
        EXPECT_EQ(instruction.address, address);
    }
}

INSTANTIATE_TEST_SUITE_P(boot, kernel_image,
                         ::testing::Values(kernel_case{1, false}, kernel_case{32, false}, kernel_case{33, false},
                                           kernel_case{64, false}, kernel_case{5000, false},
                                           kernel_case{1, true}, kernel_case{33, true}, kernel_case{5000, true}),
                         case_name);

// About the size of the kernel the product carries, through the whole boot.
TEST(kernel_image, sixteen_megabytes_of_kernel_like_data) {
    const bytes kernel = kernel_like(15931445, 7);
    const built_image image = build_from_kernel("kernel_16m", kernel);
    board::emulated_board board;
    const auto result = board.boot(image.boot_image_path, {1, 2, 3, 4}, board::loader_boot_options());
    ASSERT_EQ(result.reason, board::stop_reason::handed_off) << board.uart_output();
    EXPECT_EQ(board.uart_output(), kernel_started_on_wire);
    // Compared inside EXPECT_TRUE, so that a mismatch doesn't make googletest print two vectors of
    // nearly 16 million bytes.
    EXPECT_TRUE(board.read_memory(memory_map::kernel_load_address, kernel.size()) == kernel);
}

}  // namespace
}  // namespace boot_test
