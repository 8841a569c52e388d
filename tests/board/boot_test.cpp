// boot(): the boot firmware's load and jump, and the stop at the hand-off
// that the caller defines: here the hand-off image's, the first arrival at
// its load address from its link address or above, with the registers as
// the kernel's first instruction sees them.
#include <gtest/gtest.h>

#include "tests/board/test_files.h"

namespace {

constexpr uint32_t kernel_load_address = 0x80060000;
constexpr uint32_t image_link_address = 0x81800000;  // where the hand-off image copies itself
constexpr std::array<uint32_t, 4> boot_args = {0x11111111, 0x22222222, 0x33333333, 0xFFFFFFFF};
constexpr uint32_t handoff_sp = 0x81cce7f0;  // what the hand-off image sets
constexpr uint32_t handoff_t0 = 0x7e57ab1e;

// The hand-off as the test images make it.
board::boot_options handoff_options() {
    board::boot_options options;
    options.handoff = {kernel_load_address, image_link_address};
    return options;
}

void expect_handoff_registers(const board::register_file& registers, uint32_t status) {
    EXPECT_EQ(registers.pc, kernel_load_address);
    for (int index = 0; index < 4; ++index) EXPECT_EQ(registers.gpr[4 + index], boot_args[index]) << "a" << index;
    EXPECT_EQ(registers.gpr[29], handoff_sp);
    EXPECT_EQ(registers.gpr[8], handoff_t0);
    EXPECT_EQ(registers.status, status);
}

TEST(board_boot, stops_at_the_hand_off_before_the_kernel_runs) {
    board::emulated_board board;
    const board::run_result result = board.boot(board_test::image_path("handoff"), boot_args, handoff_options());
    ASSERT_EQ(result.reason, board::stop_reason::handed_off) << result.fault;
    EXPECT_EQ(result.pc, kernel_load_address);
    EXPECT_TRUE(result.handed_off);
    EXPECT_EQ(result.handoff_instructions, result.instructions);
    expect_handoff_registers(result.handoff_registers, board::boot_options{}.initial_status);
    // The kernel's first instruction, which adds 1 to a0, has not run.
    expect_handoff_registers(board.registers(), board::boot_options{}.initial_status);
    EXPECT_EQ(board.uart_output(), "L");
}

TEST(board_boot, runs_the_kernel_on_when_asked_and_still_reports_the_hand_off) {
    board::emulated_board board;
    board::boot_options options = handoff_options();
    options.run_kernel = true;
    options.initial_status = 0x10000000;
    const board::run_result result = board.boot(board_test::read_image("handoff"), boot_args, options);
    ASSERT_EQ(result.reason, board::stop_reason::halted) << result.fault;
    EXPECT_TRUE(result.handed_off);
    expect_handoff_registers(result.handoff_registers, 0x10000000);
    EXPECT_GT(result.instructions, result.handoff_instructions);
    EXPECT_EQ(board.registers().gpr[4], boot_args[0] + 1);
    EXPECT_EQ(board.uart_output(), "LK");
}

TEST(board_boot, a_jump_to_the_load_address_from_below_the_link_address_is_no_hand_off) {
    // The hang image loops at 0x80060000 from 0x80060000 on.
    board::emulated_board board;
    board::boot_options options = handoff_options();
    options.max_instructions = 3000;
    const board::run_result result = board.boot(board_test::image_path("hang"), boot_args, options);
    EXPECT_EQ(result.reason, board::stop_reason::instruction_limit);
    EXPECT_FALSE(result.handed_off);
    EXPECT_EQ(result.instructions, 3000u);
}

TEST(board_boot, watches_for_no_hand_off_when_the_caller_defines_none) {
    board::emulated_board board;
    const board::run_result result = board.boot(board_test::image_path("handoff"), boot_args);
    ASSERT_EQ(result.reason, board::stop_reason::halted) << result.fault;
    EXPECT_FALSE(result.handed_off);
    EXPECT_EQ(board.uart_output(), "LK");
}

TEST(board_boot, stops_where_asked_before_the_instruction_there) {
    const board::elf_file image = board_test::read_image("handoff");
    // `relocated` as the copy at the link address runs it: a lui into t3,
    // then the addiu that completes it.
    const uint32_t relocated = image.symbols.at("relocated") - kernel_load_address + image_link_address;
    for (const uint32_t stop_at : {relocated, relocated + 4}) {
        SCOPED_TRACE(testing::Message() << std::hex << stop_at);
        board::emulated_board board;
        board::boot_options options = handoff_options();
        options.stop_at = stop_at;
        const board::run_result result = board.boot(image, boot_args, options);
        ASSERT_EQ(result.reason, board::stop_reason::stopped_at) << result.fault;
        EXPECT_EQ(result.pc, stop_at);
        EXPECT_EQ(board.registers().pc, stop_at);
        // t3: still the end of the copy's source, or just the lui's half.
        const uint32_t copy_source_end = image.symbols.at("image_end");
        EXPECT_EQ(board.registers().gpr[11], stop_at == relocated ? copy_source_end : image_link_address);
    }
}

TEST(board_boot, starts_at_the_entry_override_when_given) {
    board::emulated_board board;
    const board::elf_file image = board_test::read_image("snippets");
    const board::run_result result = board.boot(image, boot_args, {}, image.symbols.at("halt_j"));
    EXPECT_EQ(result.reason, board::stop_reason::halted);
    EXPECT_EQ(result.pc, image.symbols.at("halt_j"));
    EXPECT_EQ(board.registers().gpr[7], boot_args[3]);
}

TEST(board_boot, refuses_an_image_without_exactly_one_loadable_segment) {
    board::elf_file image = board_test::read_image("handoff");
    image.segments.push_back({0x80200000, {0, 0, 0, 0}});
    board::emulated_board board;
    EXPECT_THROW(board.boot(image, boot_args), std::runtime_error);
}

}  // namespace
