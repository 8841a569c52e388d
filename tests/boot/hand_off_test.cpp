// The state in which the kernel image's first instruction runs.

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/boot/boot_expectations.h"
#include "host/files.h"

namespace boot_test {
namespace {

// The four words go in as a0 to a3, and firmware_status is what CP0 Status holds before the
// loader's first instruction.
struct hand_off_case {
    std::array<uint32_t, 4> boot_args;
    uint32_t firmware_status;
};

class hand_off : public ::testing::TestWithParam<hand_off_case> {
protected:
    // Built once, on first use, and shared by the cases, which differ only in the state the board
    // starts with.
    static const built_image& image() {
        static const built_image built = build_from_kernel("hand_off", kernel_like(777, 5));
        return built;
    }
};

TEST_P(hand_off, passes_the_boot_arguments_and_the_start_up_state) {
    const hand_off_case c = GetParam();
    board::emulated_board board;
    const code_range startup = routine_range(image(), "startup");
    // Start-up runs where the firmware loaded it, before the copy, so its link addresses are moved
    // down to the load address. Untranslated, the trace would miss the CP0 writes checked below.
    board.trace_range(startup.begin - load_to_link_distance, startup.end - load_to_link_distance);
    board::boot_options options = board::loader_boot_options();
    options.initial_status = c.firmware_status;
    const auto result = board.boot(image().boot_image_path, c.boot_args, options);

    ASSERT_EQ(result.reason, board::stop_reason::handed_off) << board.uart_output();
    const auto registers = board.registers();
    EXPECT_EQ(registers.pc, memory_map::kernel_load_address);
    // Registers 4 to 7 are a0 to a3, and 29 is the stack pointer.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(registers.gpr[4 + i], c.boot_args[i]) << "a" << i;
    EXPECT_EQ(registers.gpr[29], image().symbol("stack_top") - memory_map::stack_entry_gap);

    // CU0 set; IE, EXL, ERL and KSU clear; every other bit as the firmware left it.
    EXPECT_EQ(registers.status & 0x1000001Fu, 0x10000000u);
    // The mask holds CU0 (bit 28) and the low five bits. With 0x0040FF01 from the firmware, the
    // interrupt mask 0xFF00 and bit 22 must survive while IE goes, which leaves 0x1040FF00.
    EXPECT_EQ(registers.status & ~0x1000001Fu, c.firmware_status & ~0x1000001Fu);

    // The loop checks only the writes it finds, so without this flag a boot with no Config write
    // would pass.
    bool config_written = false;
    for (const auto& event : board.cpu_events()) {
        if (event.kind != board::cpu_event::mtc0) continue;
        if (event.cp0_register == 16) {
            config_written = true;
            // The low three bits of Config are K0, the cache attribute of kseg0; 3 makes it
            // cacheable.
            EXPECT_EQ(event.value & 7u, 3u);
        }
        // WatchLo, WatchHi and Cause: whatever is written to them has to be zero.
        if (event.cp0_register == 18 || event.cp0_register == 19 || event.cp0_register == 13) {
            EXPECT_EQ(event.value, 0u) << "CP0 register " << event.cp0_register;
        }
    }
    EXPECT_TRUE(config_written);
}

// All zeros, all ones, and mixed words that would show swapped arguments. The Status values range
// from nothing set to IE with each interrupt unmasked.
INSTANTIATE_TEST_SUITE_P(
    boot, hand_off,
    ::testing::Values(hand_off_case{{0, 0, 0, 0}, 0x00400004},
                      hand_off_case{{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0x00400004},
                      hand_off_case{{0x80060000, 0xDEADBEEF, 0x00000001, 0x7FFFFFFF}, 0x0040FF01},
                      hand_off_case{{0x12345678, 0x9ABCDEF0, 0x0F0F0F0F, 0xF0F0F0F0}, 0x00000000}),
    [](const ::testing::TestParamInfo<hand_off_case>& info) {
        // Test names may hold only letters, digits and underscores, and must differ. The longest
        // text here is 27 characters, well inside the buffer.
        char name[64];
        std::snprintf(name, sizeof name, "a0_%08x_status_%08x", info.param.boot_args[0], info.param.firmware_status);
        return std::string(name);
    });

// The sample kernel the project builds, run past the hand-off: what it
// prints is what it was given.
TEST(sample_kernel, reports_the_arguments_and_stack_it_was_entered_with) {
    const built_image image = build_from_kernel("sample", host::read_file(SAMPLE_KERNEL_PATH));
    board::emulated_board board;
    board::boot_options options = board::loader_boot_options();
    // The board goes on into the kernel instead of stopping at its first instruction, so the
    // expected end is a halt and not a hand-off.
    options.run_kernel = true;
    const auto result = board.boot(image.boot_image_path, {0x01234567, 0x89ABCDEF, 0, 0xFFFFFFFF}, options);
    EXPECT_EQ(result.reason, board::stop_reason::halted);
    EXPECT_EQ(board.uart_output(),
              kernel_started_on_wire +
                  "Sample kernel: a0=01234567 a1=89abcdef a2=00000000 a3=ffffffff sp=" +
                  [&] {
                      // Eight hex digits and the terminating zero. The value is computed because
                      // stack_top depends on how this loader was linked.
                      char sp[9];
                      snprintf(sp, sizeof sp, "%08x", image.symbol("stack_top") - memory_map::stack_entry_gap);
                      return std::string(sp);
                  }() +
                  "\n\r");
}

}  // namespace
}  // namespace boot_test
