// What a boot leaves alone: below the kernel window, above the decoder
// workspace, the copy tail after start-up's copy, and the 16 bytes under the
// stack's top; and how deep the stack goes.

#include <gtest/gtest.h>

#include "tests/boot/boot_expectations.h"

namespace boot_test {
namespace {

constexpr uint8_t canary = 0xA5;

// Fills the regions a boot must leave alone with patterns, boots, and looks for changes; stores to
// the stack are watched separately to find its depth.
TEST(memory_bounds, a_boot_writes_only_its_own_regions) {
    // A raw image that is not a multiple of 32 long, so there is a copy tail.
    built_image image;
    // The compressed size depends on the data, so seeds are tried from 11 upwards until the raw
    // image ends inside a cache line. Without a tail the check on it would compare nothing.
    for (uint32_t seed = 11;; ++seed) {
        image = build_from_kernel("bounds", kernel_like(30000, seed));
        if (image.raw_size % platform::cache_line_size != 0) break;
    }
    const uint32_t stack_top = image.symbol("stack_top");
    // lc 1 and lp 2 are what mkbootimage's streams use; the size of the probability table depends
    // on them.
    const uint32_t workspace_end = stack_top + memory_map::workspace_size(1, 2);
    const uint32_t tail_begin = memory_map::loader_link_address + image.raw_size;
    const uint32_t tail_size = image.symbol("loader_image_end") - tail_begin;
    constexpr uint32_t ram_end = platform::ram_base + board::emulated_board::default_ram_size;

    board::emulated_board board;
    board.fill_memory(platform::ram_base + 0x1000, memory_map::kernel_load_address - platform::ram_base - 0x1000,
                      canary);
    board.fill_memory(workspace_end, ram_end - workspace_end, canary);
    // Laid down at the load address, behind the image. Start-up's copy carries these bytes along,
    // so they must turn up at tail_begin and stay there.
    board.fill_memory(memory_map::kernel_load_address + image.raw_size, tail_size, 0x5A);
    board.fill_memory(stack_top - memory_map::stack_entry_gap, memory_map::stack_entry_gap, canary);
    // From the end of the globals up to stack_top lies the stack, and each store there is
    // recorded.
    board.watch_stores(image.symbol("globals_end"), stack_top);

    const auto result = board.boot(image.boot_image_path, {1, 2, 3, 4}, board::loader_boot_options());
    ASSERT_EQ(result.reason, board::stop_reason::handed_off) << board.uart_output();

    EXPECT_TRUE(board.read_memory(platform::ram_base + 0x1000, memory_map::kernel_load_address - platform::ram_base - 0x1000) ==
                bytes(memory_map::kernel_load_address - platform::ram_base - 0x1000, canary))
        << "written below the kernel window";
    EXPECT_TRUE(board.read_memory(workspace_end, ram_end - workspace_end) == bytes(ram_end - workspace_end, canary))
        << "written above the decoder workspace";
    EXPECT_EQ(board.read_memory(tail_begin, tail_size), bytes(tail_size, 0x5A)) << "the copy tail was written";
    EXPECT_EQ(board.read_memory(stack_top - memory_map::stack_entry_gap, memory_map::stack_entry_gap),
              bytes(memory_map::stack_entry_gap, canary))
        << "boot_kernel's argument home area was written";

    uint32_t lowest = stack_top;
    for (const auto& store : board.watched_stores()) lowest = std::min(lowest, store.address);
    // Depth counts from the stack pointer at entry: a lowest store at stack_top - 0x110 with a gap
    // of 16 gives 0x100. If no store was seen, lowest is still stack_top and the unsigned result
    // wraps to 0xFFFFFFF0, which fails the check below.
    const uint32_t depth = stack_top - memory_map::stack_entry_gap - lowest;
    EXPECT_LE(depth, memory_map::stack_size - memory_map::stack_entry_gap);
    std::printf("stack high-water mark: %u bytes below the entry stack pointer\n", depth);
}

}  // namespace
}  // namespace boot_test
