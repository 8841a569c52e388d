// Tracing: coprocessor-0 moves, cache operations and barriers recorded in
// order for the ranges asked for only; stores watched in a range.
#include <gtest/gtest.h>

#include "tests/board/test_files.h"

namespace {

using board::cpu_event;

TEST(board_trace, records_coprocessor_cache_and_barrier_instructions_in_order) {
    board_test::snippet_board s;
    // The range is set before the call and covers only part of cp0_sequence, so the routine also
    // runs instructions that must stay out of the record.
    s.board.trace_range(s.board.symbol("cp0_traced"), s.board.symbol("cp0_traced_end"));
    const uint32_t status = 0x10400000;  // CU0 and BEV: still kernel mode
    const uint32_t line = 0x80400040;
    ASSERT_EQ(s.board.call("cp0_sequence", {status, line}).reason, board::stop_reason::returned);

    const auto& events = s.board.cpu_events();
    // An assertion that ends the test, because the lines below index up to events[7].
    ASSERT_EQ(events.size(), 8u);
    const uint32_t base = s.board.symbol("cp0_traced");
    EXPECT_EQ(events[0].kind, cpu_event::mtc0);  // the WatchLo write before the range is not there
    EXPECT_EQ(events[0].pc, base);
    // Register 12 with select 0 is Status. The later write to register 12 with select 1 reaches a
    // different register, so the select has to be recorded along with the number.
    EXPECT_EQ(events[0].cp0_register, 12u);
    EXPECT_EQ(events[0].cp0_select, 0u);
    EXPECT_EQ(events[0].value, status);
    EXPECT_EQ(events[1].kind, cpu_event::ehb);
    EXPECT_EQ(events[2].kind, cpu_event::mfc0);
    EXPECT_EQ(events[2].cp0_register, 12u);
    // The routine returns what its mfc0 read, which lets the recorded value be compared with the
    // one that the program saw.
    EXPECT_EQ(events[2].value, s.board.return_value());  // the word it read
    EXPECT_EQ(events[3].kind, cpu_event::mtc0);
    EXPECT_EQ(events[3].cp0_register, 12u);
    EXPECT_EQ(events[3].cp0_select, 1u);
    EXPECT_EQ(events[3].value, 0x5a5a0003u);
    EXPECT_EQ(events[4].kind, cpu_event::nop);  // the gap after that mtc0
    EXPECT_EQ(events[4].pc, events[3].pc + 4);
    EXPECT_EQ(events[5].kind, cpu_event::cache);
    EXPECT_EQ(events[5].cache_op, 0x15u);
    // The two cache operations work on the neighbours of the address passed in: 0x80400060, then
    // 0x80400020.
    EXPECT_EQ(events[5].address, line + 32);
    EXPECT_EQ(events[6].kind, cpu_event::cache);
    EXPECT_EQ(events[6].cache_op, 0x10u);
    EXPECT_EQ(events[6].address, line - 32);
    EXPECT_EQ(events[7].kind, cpu_event::sync);
    EXPECT_EQ(s.board.registers().status, status);

    s.board.clear_cpu_events();
    EXPECT_TRUE(s.board.cpu_events().empty());
}

TEST(board_trace, records_nothing_outside_the_ranges) {
    board_test::snippet_board s;
    // A valid range, but around another routine: the same coprocessor and cache instructions run
    // as above, and none may be recorded.
    s.board.trace_range(s.board.symbol("six_arguments"), s.board.symbol("five_instructions"));
    ASSERT_EQ(s.board.call("cp0_sequence", {0x10400000, 0x80400040}).reason, board::stop_reason::returned);
    EXPECT_TRUE(s.board.cpu_events().empty());
}

// The first run is untraced and the second traced, so 8 events are expected, not 0 or 16. Hooks
// settled when the code was first run would miss the new range.
TEST(board_trace, ranges_added_after_a_run_apply_to_code_already_run) {
    board_test::snippet_board s;
    ASSERT_EQ(s.board.call("cp0_sequence", {0x10400000, 0x80400040}).reason, board::stop_reason::returned);
    s.board.trace_range(s.board.symbol("cp0_traced"), s.board.symbol("cp0_traced_end"));
    ASSERT_EQ(s.board.call("cp0_sequence", {0x10400000, 0x80400040}).reason, board::stop_reason::returned);
    EXPECT_EQ(s.board.cpu_events().size(), 8u);
}

TEST(board_watch_stores, records_stores_into_the_range_only) {
    board_test::snippet_board s;
    const uint32_t area = 0x80400000;
    // Watches the eight bytes from 0x80400000 to 0x80400007. The second call stores from
    // 0x80400100 on and must add nothing to the three stores of the first.
    s.board.watch_stores(area, area + 8);
    ASSERT_EQ(s.board.call("store_words", {area}).reason, board::stop_reason::returned);
    ASSERT_EQ(s.board.call("store_words", {area + 0x100}).reason, board::stop_reason::returned);

    const auto& stores = s.board.watched_stores();
    ASSERT_EQ(stores.size(), 3u);
    const uint32_t routine = s.board.symbol("store_words");
    // Address and width of each store in program order: a word, a halfword, then a byte at area +
    // 7, the last byte watched.
    const uint32_t expected[3][2] = {{area, 4}, {area + 4, 2}, {area + 7, 1}};
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(stores[index].address, expected[index][0]);
        EXPECT_EQ(stores[index].width, expected[index][1]);
        EXPECT_GE(stores[index].pc, routine);
        // Sixteen bytes are four instructions, so each recorded pc must point into the first four
        // of the routine.
        EXPECT_LT(stores[index].pc, routine + 16);
    }
}

}  // namespace
