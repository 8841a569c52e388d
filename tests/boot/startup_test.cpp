// Start-up on the emulated board: coprocessor 0, the self-copy and its cache
// pass, the zeroed globals, and the state boot_kernel is entered with.

#include <gtest/gtest.h>

#include "tests/boot/boot_expectations.h"

namespace boot_test {
namespace {

// Each word repeats its own register number, so a swapped or lost argument can be told from the
// value.
constexpr std::array<uint32_t, 4> boot_args = {0xA0A0A0A0, 0xA1A1A1A1, 0xA2A2A2A2, 0xA3A3A3A3};

// Keeps the order of the writes, which the check below relies on, and drops caches, syncs and
// barriers.
std::vector<board::cpu_event> cp0_writes(const std::vector<board::cpu_event>& events) {
    std::vector<board::cpu_event> writes;
    for (const auto& event : events) {
        if (event.kind == board::cpu_event::mtc0) writes.push_back(event);
    }
    return writes;
}

// Sets the CP0 registers in order, each with its barrier.
void expect_coprocessor_setup(const std::vector<board::cpu_event>& events, uint32_t initial_status) {
    const auto writes = cp0_writes(events);
    // An ASSERT here leaves only this helper, and the calling test goes on. It also guards the
    // fixed indices used below.
    ASSERT_EQ(writes.size(), 7u);
    const uint32_t order[] = {18, 19, 13, 12, 16, 9, 11};  // WatchLo, WatchHi, Cause, Status, Config, Count, Compare
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(writes[i].cp0_register, order[i]) << "write " << i;
        EXPECT_EQ(writes[i].cp0_select, 0u);
    }
    // WatchLo, WatchHi, Cause, Count and Compare are cleared; the two others, Status and Config,
    // have values of their own.
    for (size_t i : {0, 1, 2, 5, 6}) EXPECT_EQ(writes[i].value, 0u) << "write " << i;
    // The OR sets CU0 and the low five bits, and the XOR then clears those five, whatever they
    // were: 0x0040FF01 becomes 0x1040FF1F and then 0x1040FF00.
    EXPECT_EQ(writes[3].value, (initial_status | 0x1000001Fu) ^ 0x1Fu);
    EXPECT_EQ(writes[4].value & 7u, 3u) << "kseg0 cacheable, write-back";

    // What follows Status, Config and Compare.
    auto next_after = [&](const board::cpu_event& write) {
        // Searches the full event list, since the filtered writes no longer show what came between
        // them. The write is found by its pc, and if nothing follows it a default event is
        // returned, which the caller then compares.
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            if (events[i].pc == write.pc) return events[i + 1];
        }
        return board::cpu_event{};
    };
    // An ehb makes a CP0 change take effect before the instructions after it run.
    EXPECT_EQ(next_after(writes[3]).kind, board::cpu_event::ehb);
    EXPECT_EQ(next_after(writes[4]).kind, board::cpu_event::nop);
    EXPECT_EQ(next_after(writes[6]).kind, board::cpu_event::ehb);
}

struct stopped_at_boot_kernel {
    board::run_result result;
    board::register_file registers;
};

class startup : public ::testing::Test {
protected:
    // Built on first use, inside a test, so that a failure fails that test.
    static const built_image& image() {
        static const built_image built = build_from_kernel("startup", kernel_like(3001, 9));
        return built;
    }

    uint32_t globals() const { return image().symbol("loader_globals"); }
    uint32_t image_end() const { return image().symbol("loader_image_end"); }
};

// The normal path: the firmware has loaded the image at the kernel's address, and start-up has to
// move it out of the way. The run stops at boot_kernel, before any C code can change the state
// being checked.
TEST_F(startup, from_the_load_address_copies_flushes_and_syncs) {
    board::emulated_board board;
    const uint32_t raw = image().raw_size;
    const uint32_t tail = image_end() - (memory_map::loader_link_address + raw);
    // A recognisable tail, because the copy runs on to loader_image_end and takes along what lies
    // behind the raw image.
    board.fill_memory(memory_map::kernel_load_address + raw, tail, 0x5A);  // what follows the loaded segment
    // Four bytes more than the globals, so that zeroing one word too many is seen.
    board.fill_memory(globals(), memory_map::globals_size + 4, 0xEE);
    const code_range at_link = routine_range(image(), "startup");
    // During the copy start-up is still running at the load address, so that is where its
    // instructions are traced.
    board.trace_range(at_link.begin - load_to_link_distance, at_link.end - load_to_link_distance);

    board::boot_options options = board::loader_boot_options();
    // A link address, so stopping there also shows that control has moved from the loaded image to
    // the copy.
    options.stop_at = image().symbol("boot_kernel");
    const auto result = board.boot(image().boot_image_path, boot_args, options);
    ASSERT_EQ(result.reason, board::stop_reason::stopped_at);
    const auto registers = board.registers();

    expect_coprocessor_setup(board.cpu_events(), options.initial_status);

    // The copy: the raw image, then the bytes that followed it in RAM.
    bytes expected = image().boot_image.segments[0].bytes;
    // Extends the raw image with the fill value up to the end of the copied range.
    expected.resize(image_end() - memory_map::loader_link_address, 0x5A);
    EXPECT_TRUE(board.read_memory(memory_map::loader_link_address, expected.size()) == expected);

    // Every line of the copy, data cache first, end exclusive; then one sync.
    std::vector<board::cpu_event> cache_and_sync;
    for (const auto& event : board.cpu_events()) {
        if (event.kind == board::cpu_event::cache || event.kind == board::cpu_event::sync) cache_and_sync.push_back(event);
    }
    const uint32_t lines = (image_end() - memory_map::loader_link_address) / platform::cache_line_size;
    // Two operations for each line and a single sync. The check comes before the loop because the
    // loop indexes by line.
    ASSERT_EQ(cache_and_sync.size(), 2u * lines + 1);
    for (uint32_t line = 0; line < lines; ++line) {
        const uint32_t address = memory_map::loader_link_address + line * platform::cache_line_size;
        EXPECT_EQ(cache_and_sync[2 * line].cache_op, 0x15u);
        EXPECT_EQ(cache_and_sync[2 * line].address, address);
        EXPECT_EQ(cache_and_sync[2 * line + 1].cache_op, 0x10u);
        EXPECT_EQ(cache_and_sync[2 * line + 1].address, address);
    }
    EXPECT_EQ(cache_and_sync.back().kind, board::cpu_event::sync);

    // boot_kernel's entry state.
    EXPECT_EQ(registers.gpr[31], memory_map::kernel_load_address + 0x5C);
    EXPECT_EQ(registers.gpr[29], image().symbol("stack_top") - memory_map::stack_entry_gap);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(registers.gpr[4 + i], boot_args[i]);
    EXPECT_EQ(board.read_memory(globals(), memory_map::globals_size), bytes(memory_map::globals_size, 0));
    EXPECT_EQ(board.read_memory(globals() + memory_map::globals_size, 4), bytes(4, 0xEE)) << "zeroing ran on";
}

// When start-up already runs at its link address, the copy and its cache pass must be skipped, but
// CP0, the stack and the globals are still set up.
TEST_F(startup, at_the_link_address_moves_nothing) {
    board::emulated_board board;
    // The load address holds no image on this path, so the pattern must survive; a copy in either
    // direction is not expected.
    board.fill_memory(memory_map::kernel_load_address, 0x1000, 0x77);
    board.fill_memory(globals(), memory_map::globals_size, 0xEE);
    const code_range range = routine_range(image(), "startup");
    // No distance is subtracted here, as start-up runs at the addresses it was linked for.
    board.trace_range(range.begin, range.end);

    board::boot_options options = board::loader_boot_options();
    options.stop_at = image().symbol("boot_kernel");
    // Boots the loader ELF itself and gives the link address as the last argument, in place of the
    // boot image used by the other path.
    const auto result = board.boot(image().loader, boot_args, options, memory_map::loader_link_address);
    ASSERT_EQ(result.reason, board::stop_reason::stopped_at);
    const auto registers = board.registers();

    expect_coprocessor_setup(board.cpu_events(), options.initial_status);
    // With nothing copied there is nothing to flush, so neither a cache operation nor a sync may
    // appear.
    for (const auto& event : board.cpu_events()) {
        EXPECT_NE(event.kind, board::cpu_event::cache);
        EXPECT_NE(event.kind, board::cpu_event::sync);
    }
    EXPECT_EQ(board.read_memory(memory_map::kernel_load_address, 0x1000), bytes(0x1000, 0x77));
    // The same offset as on the copying path, now from the link address: the call came from the
    // linked code.
    EXPECT_EQ(registers.gpr[31], memory_map::loader_link_address + 0x5C);
    EXPECT_EQ(registers.gpr[29], image().symbol("stack_top") - memory_map::stack_entry_gap);
    EXPECT_EQ(board.read_memory(globals(), memory_map::globals_size), bytes(memory_map::globals_size, 0));
}

// Whichever path start-up took, the kernel gets the same state.
TEST_F(startup, both_paths_hand_the_kernel_the_same_state) {
    // Each path gets a new board, so nothing from the first boot can help the second. Here the
    // boot runs through to the kernel instead of stopping at boot_kernel.
    for (const bool at_link_address : {false, true}) {
        board::emulated_board board;
        const board::boot_options options = board::loader_boot_options();
        const auto result = at_link_address
                                ? board.boot(image().loader, boot_args, options, memory_map::loader_link_address)
                                : board.boot(image().boot_image_path, boot_args, options);
        // A failure ends the whole test, so if the copying path fails the link-address path isn't
        // tried.
        ASSERT_EQ(result.reason, board::stop_reason::handed_off) << board.uart_output();
        const auto registers = board.registers();
        EXPECT_EQ(registers.pc, memory_map::kernel_load_address);
        EXPECT_EQ(registers.gpr[29], image().symbol("stack_top") - memory_map::stack_entry_gap);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(registers.gpr[4 + i], boot_args[i]);
        EXPECT_EQ(board.uart_output(), kernel_started_on_wire);
    }
}

}  // namespace
}  // namespace boot_test
