// Cases shared by the host tests of the portable console and the tests of
// its MIPS build on the emulated board: the same expectations hold for both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console_cases {

// The halt text of the formatter, as it goes out: no line end.
inline const std::string halt_message = "fatal error in lp_Print!";

// One direct call of format_number.
struct number_case {
    uint32_t value;
    uint32_t base;
    uint32_t negative;
    int32_t width;
    uint32_t left_justify;
    uint32_t pad_char;
    uint32_t upper_case;
    std::string field;  // what must stand in positions 0 to L - 1
};

const std::vector<number_case>& number_cases();

// An argument word of a format, or a string whose address is the word; the
// runner places the string in memory that the code under test can reach.
struct format_argument {
    uint32_t word;
    std::optional<std::string> text;
};
inline format_argument word(uint32_t value) { return {value, std::nullopt}; }
inline format_argument string_at(std::string text) { return {0, std::move(text)}; }

struct format_case {
    std::string format;  // without its closing NUL
    std::vector<format_argument> arguments;
    std::string wire;    // the bytes on the serial line, the halt message included
    bool halts;          // the formatter stops in halt_forever after the wire bytes
};

const std::vector<format_case>& format_cases();

// A format rendered printable, for failure messages.
std::string printable(const std::string& bytes);

// Each byte of a text goes out as a word with bits 31-8 copying bit 7; the
// CR after an LF is 0x0D. So every word sent is its own low byte widened as
// signed, and the line's bytes are the words' low bytes.
bool words_are_widened_bytes(const std::vector<uint32_t>& words);
std::string low_bytes(const std::vector<uint32_t>& words);

}  // namespace console_cases
