// uart_put_char and console_write as built for the board: the words on the
// wire, the status polling around every store, and the texts that must not
// touch the UART or be read at all.
#include <cstdint>

#include "board_fixture.h"
#include "format_cases.h"

namespace console_board {
namespace {

using board::stop_reason;

// A CPU address just behind the board's RAM: any read there faults.
uint32_t unreadable_address(const board::emulated_board& b) { return 0x80000000u + b.ram_size(); }

class uart_put_char_on_board : public console_on_board {};

TEST_F(uart_put_char_on_board, stores_the_whole_word_between_two_status_waits) {
    const auto result = board().call("uart_put_char", {0x12345641u});
    ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
    EXPECT_EQ(stored_words(), std::vector<uint32_t>{0x12345641u});
    expect_handshake_for_each_store();
}

class console_write_on_board : public console_on_board {};

struct write_case {
    std::string text;
    int32_t length;
    std::vector<uint32_t> words;  // stored to the transmit register, in order
};

TEST_F(console_write_on_board, sends_the_text_with_a_cr_after_each_lf) {
    using namespace std::string_literals;
    const std::vector<write_case> cases = {
        {"A", 1, {0x41}},
        {"a\nb", 3, {0x61, 0x0A, 0x0D, 0x62}},
        {"\r\n", 2, {0x0D, 0x0A, 0x0D}},
        {"\n\n", 2, {0x0A, 0x0D, 0x0A, 0x0D}},
        {"\n", 1, {0x0A, 0x0D}},
        // Only a one-byte NUL text is suppressed.
        {"\0\0"s, 2, {0x00, 0x00}},
        {"\0a"s, 2, {0x00, 0x61}},
        // Bytes 0x80-0xFF are widened as signed, and 0x8A is no LF.
        {"\x8A", 1, {0xFFFFFF8Au}},
        {"\x7F\x80\xFF", 3, {0x7F, 0xFFFFFF80u, 0xFFFFFFFFu}},
        // The byte behind the given length is not sent.
        {"a\n", 1, {0x61}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + console_cases::printable(c.text) + "\" with length " + std::to_string(c.length));
        board().clear_uart();
        board().write_memory(text_address, c.text.data(), c.text.size());
        // The output context is never read: any value gives the same line.
        const auto result = board().call(
            "console_write", {0xFFFFFFFFu, text_address, static_cast<uint32_t>(c.length)});
        ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
        EXPECT_EQ(stored_words(), c.words);
        expect_handshake_for_each_store();
    }
}

// The end marker, and lengths of 0 or less, at an address that faults if it
// is read: nothing is read, nothing touches the UART.
TEST_F(console_write_on_board, touches_nothing_for_the_end_marker_and_for_lengths_below_one) {
    struct silent_case {
        uint32_t address;
        int32_t length;
    };
    const uint8_t nul = 0;
    board().write_memory(text_address, &nul, 1);
    const uint32_t unreadable = unreadable_address(board());
    const std::vector<silent_case> cases = {
        {text_address, 1}, {unreadable, 0}, {unreadable, -1}, {unreadable, INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        board().clear_uart();
        const auto result = board().call("console_write", {0, c.address, static_cast<uint32_t>(c.length)});
        ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
        EXPECT_TRUE(board().uart_log().empty());
    }
}

// A text that ends on RAM's last byte: the byte behind it would fault.
TEST_F(console_write_on_board, reads_no_byte_behind_the_text) {
    const uint32_t last_byte = unreadable_address(board()) - 1;
    for (const std::string text : {"\n", "z"}) {
        SCOPED_TRACE("text \"" + console_cases::printable(text) + "\"");
        board().clear_uart();
        board().write_memory(last_byte, text.data(), 1);
        const auto result = board().call("console_write", {0, last_byte, 1});
        ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
        EXPECT_EQ(board().uart_output(), text == "\n" ? "\n\r" : text);
    }
}

}  // namespace
}  // namespace console_board
