// call(): the o32 convention, the return to the sentinel, instruction
// counting and the limit, faults; and the board's memory.
#include <gtest/gtest.h>

#include "tests/board/test_files.h"

namespace {

// The signs alternate and the values differ in size, so a lost argument shows in v0: 10 - 3 + 100
// - 7 + 1000 - 20 is 1080. The first four travel in a0 to a3, the last two on the stack.
TEST(board_call, passes_six_arguments_and_returns_v0) {
    board_test::snippet_board s;
    const board::run_result result = s.board.call("six_arguments", {10, 3, 100, 7, 1000, 20});
    ASSERT_EQ(result.reason, board::stop_reason::returned) << result.fault;
    EXPECT_EQ(result.pc, board::emulated_board::return_sentinel);
    EXPECT_EQ(s.board.return_value(), 10u - 3 + 100 - 7 + 1000 - 20);

    // The sum alone would miss a swap of 10 and 100, so the routine's own record is read too: six
    // words in argument order, then its stack pointer at offset 24.
    const uint32_t record = s.board.symbol("call_record");
    for (uint32_t index = 0; index < 6; ++index) {
        EXPECT_EQ(s.board.read_word(record + 4 * index), (std::vector<uint32_t>{10, 3, 100, 7, 1000, 20}[index]))
            << "argument " << index;
    }
    EXPECT_EQ(s.board.read_word(record + 24), s.board.default_call_stack());
}

TEST(board_call, uses_the_stack_pointer_given) {
    board_test::snippet_board s;
    const uint32_t stack = 0x80500000;
    // After the arguments come the instruction limit and the stack pointer. The fifth argument
    // then lands at 0x80500010 and the sixth at 0x80500014.
    const board::run_result result =
        s.board.call_address(s.board.symbol("six_arguments"), {1, 2, 3, 4, 5, 6}, 1000, stack);
    ASSERT_EQ(result.reason, board::stop_reason::returned) << result.fault;
    EXPECT_EQ(s.board.read_word(s.board.symbol("call_record") + 24), stack);
    EXPECT_EQ(s.board.read_word(stack + 16), 5u);  // above the 16-byte home area
    EXPECT_EQ(s.board.read_word(stack + 20), 6u);
}

TEST(board_call, counts_every_instruction_run) {
    board_test::snippet_board s;
    const board::run_result result = s.board.call("five_instructions", {42});
    ASSERT_EQ(result.reason, board::stop_reason::returned);
    EXPECT_EQ(result.instructions, 5u);
    EXPECT_EQ(s.board.return_value(), 45u);
}

// A round of three instructions is run whole or not at all: limits 1000 and 1001 both stop at 999
// instructions, 1002 at 1002 and 100000 at 99999.
TEST(board_call, stops_a_hang_at_the_instruction_limit) {
    for (uint64_t limit : {1000ull, 1001ull, 1002ull, 100000ull}) {
        SCOPED_TRACE(limit);
        board_test::snippet_board s;
        s.board.set_register(8, 0);  // t0 counts the rounds of three instructions
        const board::run_result result = s.board.call("spin", {}, limit);
        EXPECT_EQ(result.reason, board::stop_reason::instruction_limit);
        // Stopped before the first round that would pass the limit.
        EXPECT_EQ(result.instructions, limit / 3 * 3);
        // The emulated code's own count checks the reported one; the register is widened first so
        // that the product is formed in 64 bits.
        EXPECT_EQ(uint64_t{s.board.registers().gpr[8]} * 3, result.instructions);
        EXPECT_EQ(result.pc, s.board.symbol("spin"));
    }
}

struct fault_case {
    const char* routine;
    const char* says;
};

TEST(board_call, reports_faults) {
    for (const fault_case& c : {fault_case{"fault_unmapped_load", "unmapped"}, {"fault_break", "break"}}) {
        SCOPED_TRACE(c.routine);
        board_test::snippet_board s;
        const board::run_result result = s.board.call(c.routine);
        EXPECT_EQ(result.reason, board::stop_reason::fault);
        EXPECT_NE(result.fault.find(c.says), std::string::npos) << result.fault;
        // Both routines fault on their first instruction, so the reported pc is the routine's own
        // address.
        EXPECT_EQ(result.pc, s.board.symbol(c.routine));
    }
}

TEST(board_call, unknown_function_throws) {
    board_test::snippet_board s;
    EXPECT_THROW(s.board.call("no_such_function"), std::runtime_error);
    EXPECT_FALSE(s.board.has_symbol("no_such_function"));
    // A symbol that does exist shows that has_symbol() does not just answer false.
    EXPECT_TRUE(s.board.has_symbol("uart_send"));
}

TEST(board_memory, kseg0_and_kseg1_reach_the_same_ram) {
    board::emulated_board board;
    board.write_word(0x80400000, 0x01020304);
    EXPECT_EQ(board.read_word(0xA0400000), 0x01020304u);
    EXPECT_EQ(board.read_memory(0xA0400000, 4), (std::vector<uint8_t>{1, 2, 3, 4}));  // big-endian
    board.fill_memory(0xA0400001, 2, 0xEE);
    EXPECT_EQ(board.read_word(0x80400000), 0x01EEEE04u);
}

TEST(board_memory, addresses_outside_ram_throw) {
    board::emulated_board board(16u << 20);
    const uint32_t top = 0x80000000u + (16u << 20);
    EXPECT_NO_THROW(board.read_word(top - 4));
    // RAM ends at 0x81000000 here. A word at top - 3 begins inside but its last byte is at top;
    // the last two addresses lie outside kseg0 and kseg1 altogether.
    for (uint32_t address : {top - 3, top, 0x00001000u, 0xC0000000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << address);
        EXPECT_THROW(board.read_word(address), std::out_of_range);
        EXPECT_THROW(board.write_word(address, 0), std::out_of_range);
    }
    // Five bytes from top - 4 reach one byte past the end, so the length has to be checked as well
    // as the start.
    EXPECT_THROW(board.fill_memory(top - 4, 5, 0), std::out_of_range);
}

}  // namespace
