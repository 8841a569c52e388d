// format_number, lp_Print and console_printf as built for the board, against
// the same tables as the host build, with the UART handshake checked on
// every character and the formatter's halt seen as a branch to itself.
#include <cstring>

#include "board_fixture.h"
#include "format_cases.h"

namespace console_board {
namespace {

using board::stop_reason;

class format_number_on_board : public console_on_board {};

TEST_F(format_number_on_board, builds_each_field_and_writes_nothing_behind_it) {
    constexpr uint8_t untouched = 0xA5;
    // Wider than the widest field in the table, 256 characters, so at least 44 filled bytes stay
    // behind it to show a stray write.
    constexpr size_t buffer_size = 300;
    for (const auto& c : console_cases::number_cases()) {
        SCOPED_TRACE("value " + std::to_string(c.value) + " base " + std::to_string(c.base) + " width " +
                     std::to_string(c.width) + " -> \"" + c.field + "\"");
        board().fill_memory(buffer_address, buffer_size, untouched);
        // Eight argument words: the first four travel in a0-a3 and the other four on the stack, so
        // this also checks how the built routine picks up its later parameters.
        const auto result = board().call(
            "format_number", {buffer_address, c.value, c.base, c.negative, static_cast<uint32_t>(c.width),
                              c.left_justify, c.pad_char, c.upper_case});
        ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
        const int32_t length = static_cast<int32_t>(board().return_value());
        // Must stop the test on a mismatch, because the length bounds the iterators and the loop
        // below; a negative or oversized one would leave the buffer.
        ASSERT_EQ(length, static_cast<int32_t>(c.field.size()));
        const auto buffer = board().read_memory(buffer_address, buffer_size);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.field);
        // For "-42" this covers bytes 3 to 299. A closing NUL counts as a stray write too, since
        // the field is returned by length alone.
        for (size_t i = length; i < buffer_size; ++i) {
            ASSERT_EQ(buffer[i], untouched) << "byte " << i << " written";
        }
        EXPECT_TRUE(board().uart_log().empty());
    }
}

class console_printf_on_board : public console_on_board {
protected:
    // Calls console_printf with the format and its words (strings placed in
    // scratch RAM) and checks how the run ended.
    board::run_result print(const std::string& format, const std::vector<console_cases::format_argument>& arguments) {
        // SetUp clears the log once per test, but the table test calls this once per case, so each
        // run has to start from an empty log.
        board().clear_uart();
        std::vector<uint32_t> words = {place(format_address, format)};
        // Strings are packed one behind the other, each with its NUL: a 3-character string at
        // 0x80420000 puts the next one at 0x80420004. None overwrites an earlier one that the same
        // format still needs.
        uint32_t next_string = strings_address;
        for (const auto& argument : arguments) {
            if (argument.text) {
                words.push_back(place(next_string, *argument.text));
                next_string += static_cast<uint32_t>(argument.text->size() + 1);
            } else {
                words.push_back(argument.word);
            }
        }
        return board().call("console_printf", words);
    }
};

TEST_F(console_printf_on_board, format_table) {
    for (const auto& c : console_cases::format_cases()) {
        SCOPED_TRACE("format \"" + console_cases::printable(c.format) + "\"");
        const auto result = print(c.format, c.arguments);
        if (c.halts) {
            ASSERT_EQ(result.reason, stop_reason::halted) << result.fault;
            // A stop at any other branch to itself would also count as halted, so the address
            // shows that the formatter's own halt was reached.
            EXPECT_EQ(result.pc, board().symbol("halt_forever"));
        } else {
            ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
        }
        EXPECT_EQ(console_cases::printable(board().uart_output()), console_cases::printable(c.wire));
        // Checks the upper 24 bits, which a comparison of bytes cannot see: 0xFF has to be stored
        // as 0xFFFFFFFF, not as 0x000000FF.
        EXPECT_TRUE(console_cases::words_are_widened_bytes(stored_words()));
        expect_handshake_for_each_store();
    }
}

// Words beyond a0-a3 come from the caller's stack: the spilled registers and
// those words must read as one ascending array.
TEST_F(console_printf_on_board, takes_argument_words_from_registers_and_stack_in_order) {
    std::vector<console_cases::format_argument> arguments;
    // Ten different values, 0x11 to 0xAA, so a skipped, repeated or swapped word changes the line.
    // The format takes a0, which leaves three words for a1-a3 and seven for the stack.
    for (uint32_t i = 1; i <= 10; ++i) {
        arguments.push_back(console_cases::word(i * 0x11));
    }
    const auto result = print("%x,%x,%x,%x,%x,%x,%x,%x,%x,%x.", arguments);
    ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
    EXPECT_EQ(board().uart_output(), "11,22,33,44,55,66,77,88,99,aa.");
}

TEST_F(console_printf_on_board, prints_the_loaders_hand_off_line) {
    const auto result = print("Starting kernel at %08x...\n\n", {console_cases::word(0x80060000u)});
    ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
    // Each LF is followed by its own CR, so the two line ends leave as four bytes.
    EXPECT_EQ(board().uart_output(), "Starting kernel at 80060000...\n\r\n\r");
    expect_handshake_for_each_store();
}

// lp_Print takes the argument array's address directly.
TEST_F(console_printf_on_board, lp_print_reads_the_array_it_is_given) {
    board().clear_uart();
    place(format_address, "%s=%d%c");
    place(strings_address, "v");
    // One word for each conversion: a string address, -3 as 0xFFFFFFFD, and an LF that %c sends
    // through the same path as text, which adds the CR.
    const uint32_t words[] = {strings_address, static_cast<uint32_t>(-3), '\n'};
    for (size_t i = 0; i < 3; ++i) {
        // Words lie 4 bytes apart in ascending order, the layout in which the formatter steps
        // through its arguments.
        board().write_word(words_address + 4 * static_cast<uint32_t>(i), words[i]);
    }
    const auto result = board().call("lp_Print", {format_address, words_address});
    ASSERT_EQ(result.reason, stop_reason::returned) << result.fault;
    EXPECT_EQ(board().uart_output(), "v=-3\n\r");
}

}  // namespace
}  // namespace console_board
