// Halt detection: a branch to itself stops the run, wherever it is reached
// from; loops that are not one branch to itself do not.
#include <gtest/gtest.h>

#include "board/mips_instruction.h"
#include "tests/board/test_files.h"

namespace {

struct halt_case {
    const char* routine;
    const char* loop;  // where the halt is reported
};

TEST(halt_detection, a_branch_to_itself_halts_the_run) {
    for (const halt_case& c : {halt_case{"halt_b", "halt_b"},
                               {"halt_j", "halt_j"},
                               {"halt_beq_same_register", "halt_beq_same_register"},
                               {"halt_after_work", "halt_after_work_loop"}}) {
        SCOPED_TRACE(c.routine);
        board_test::snippet_board s;
        const board::run_result result = s.board.call(c.routine);
        EXPECT_EQ(result.reason, board::stop_reason::halted);
        EXPECT_EQ(result.pc, s.board.symbol(c.loop));
        EXPECT_EQ(s.board.registers().pc, s.board.symbol(c.loop));
    }
}

TEST(halt_detection, work_before_the_loop_is_done) {
    board_test::snippet_board s;
    ASSERT_EQ(s.board.call("halt_after_work").reason, board::stop_reason::halted);
    EXPECT_EQ(s.board.return_value(), 0x1235u);
}

TEST(halt_detection, a_conditional_branch_to_itself_that_ends_is_no_halt) {
    board_test::snippet_board s;
    const board::run_result result = s.board.call("count_down", {5});
    EXPECT_EQ(result.reason, board::stop_reason::returned);
    EXPECT_EQ(s.board.return_value(), 0xFFFFFFFFu);
}

struct word_case {
    uint32_t word;
    uint32_t pc;
    bool halt;
};

TEST(halt_detection, decodes_which_words_branch_to_themselves) {
    for (const word_case& c : {
             word_case{0x1000FFFF, 0x80001000, true},   // b .
             {0x1129FFFF, 0x80001000, true},            // beq t1, t1, .
             {0x5000FFFF, 0x80001000, true},            // beql $0, $0, .
             {0x0401FFFF, 0x80001000, true},            // bgez $0, .
             {0x0411FFFF, 0x80001000, true},            // bal .
             {0x08000400, 0x80001000, true},            // j 0x80001000
             {0x0C000400, 0x80001000, true},            // jal 0x80001000
             {0x08000400, 0x80002000, false},           // j 0x80001000 from elsewhere
             {0x1109FFFF, 0x80001000, false},           // beq t0, t1, .: conditional
             {0x1400FFFF, 0x80001000, false},           // bne $0, $0, .: never taken
             {0x0501FFFF, 0x80001000, false},           // bgez t0, .: conditional
             {0x1000FFFE, 0x80001000, false},           // b .-4
             {0x10000000, 0x80001000, false},           // b .+4
             {0x08000401, 0x80001000, false},           // j .+4
             {0x00000000, 0x80001000, false},           // nop
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " at " << c.pc);
        EXPECT_EQ(board::mips::is_branch_to_self(c.word, c.pc), c.halt);
    }
}

}  // namespace
