// The UART model: polls and stores in program order, the status busy for a
// set number of loads after each store, every access width on record.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include "tests/board/test_files.h"

// Where argument-dependent lookup finds them; local to this file.
namespace board {
static bool operator==(const uart_access& a, const uart_access& b) {
    return a.is_store == b.is_store && a.offset == b.offset && a.width == b.width && a.value == b.value;
}
[[maybe_unused]] static void PrintTo(const uart_access& access, std::ostream* out) {
    *out << (access.is_store ? "store" : "load") << " +" << access.offset << " w" << access.width << " = 0x"
         << std::hex << access.value;
}
}  // namespace board

namespace {

using board::uart_access;

constexpr uint32_t thr = 0x00;
constexpr uint32_t lsr = 0x14;

// What uart_send does for each character: it polls until idle, stores, and
// polls until idle again.
std::vector<uart_access> expected_sends(const std::string& text, unsigned busy_reads, uint32_t busy, uint32_t idle) {
    std::vector<uart_access> log;
    for (char character : text) {
        log.push_back({false, lsr, 4, idle});
        log.push_back({true, thr, 4, static_cast<uint32_t>(static_cast<uint8_t>(character))});
        for (unsigned read = 0; read < busy_reads; ++read) log.push_back({false, lsr, 4, busy});
        log.push_back({false, lsr, 4, idle});
    }
    return log;
}

struct polling_case {
    std::optional<unsigned> busy_reads;  // none: the board's default
    unsigned expected_busy_reads;
};

TEST(uart_model, status_reads_busy_for_the_set_number_of_loads_after_each_store) {
    for (const polling_case& c : {polling_case{std::nullopt, 2}, {0, 0}, {1, 1}, {5, 5}}) {
        SCOPED_TRACE(c.expected_busy_reads);
        board_test::snippet_board s;
        if (c.busy_reads) s.board.set_uart_busy_reads(*c.busy_reads);
        for (char character : std::string("AB")) {
            ASSERT_EQ(s.board.call("uart_send", {static_cast<uint32_t>(character)}).reason,
                      board::stop_reason::returned);
        }
        EXPECT_EQ(s.board.uart_log(), expected_sends("AB", c.expected_busy_reads, 0x00, 0x60));
        EXPECT_EQ(s.board.uart_output(), "AB");
    }
}

TEST(uart_model, busy_and_idle_status_values_are_those_set) {
    board_test::snippet_board s;
    s.board.set_uart_busy_status(0xFFFFFFDF);  // every bit but THR empty
    s.board.set_uart_idle_status(0x20);
    ASSERT_EQ(s.board.call("uart_send", {'x'}).reason, board::stop_reason::returned);
    EXPECT_EQ(s.board.uart_log(), expected_sends("x", 2, 0xFFFFFFDF, 0x20));
}

TEST(uart_model, records_the_width_of_every_access) {
    board_test::snippet_board s;
    ASSERT_EQ(s.board.call("uart_mixed_widths").reason, board::stop_reason::returned);
    const std::vector<uart_access> expected = {
        {true, thr, 1, 0x41},         {true, thr, 2, 0x1241}, {false, lsr + 3, 1, 0},
        {false, lsr + 2, 2, 0},       {false, lsr, 4, 0x00},  // busy: the stores came just before
        {true, thr, 4, 0x1241},
    };
    EXPECT_EQ(s.board.uart_log(), expected);
    EXPECT_EQ(s.board.uart_output(), "AAA");  // the low byte of each THR store
}

TEST(uart_model, output_is_the_low_byte_of_the_stored_word) {
    board_test::snippet_board s;
    ASSERT_EQ(s.board.call("uart_send", {0xFFFFFF8A}).reason, board::stop_reason::returned);
    EXPECT_EQ(s.board.uart_output(), "\x8a");
    EXPECT_EQ(s.board.uart_log().at(1).value, 0xFFFFFF8Au);
    s.board.clear_uart();
    EXPECT_TRUE(s.board.uart_log().empty());
    EXPECT_EQ(s.board.uart_output(), "");
}

TEST(uart_model, echoes_each_byte_as_it_goes_out) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    board_test::snippet_board s;
    s.board.echo_uart_to(pipe_ends[1]);
    for (char character : std::string("\n\r!")) s.board.call("uart_send", {static_cast<uint32_t>(character)});
    close(pipe_ends[1]);
    char echoed[8] = {};
    EXPECT_EQ(read(pipe_ends[0], echoed, sizeof echoed), 3);
    close(pipe_ends[0]);
    EXPECT_EQ(std::string(echoed, 3), "\n\r!");
}

}  // namespace
