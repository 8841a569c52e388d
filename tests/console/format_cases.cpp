#include "format_cases.h"

#include <cstdio>

namespace console_cases {

namespace {

const std::string blanks_255(255, ' ');
const std::string text_256(256, 'r');
const std::string text_257(257, 'r');

format_case halt_after(std::string format, std::vector<format_argument> arguments, std::string sent_before) {
    return {std::move(format), std::move(arguments), sent_before + halt_message, true};
}

}  // namespace

const std::vector<number_case>& number_cases() {
    using namespace std::string_literals;
    static const std::vector<number_case> cases = {
        // value, base, negative, width, left_justify, pad_char, upper_case, field
        // Zero is one digit in every base: the stop test follows the digit.
        {0, 2, 0, 0, 0, ' ', 0, "0"},
        {0, 8, 0, 0, 0, ' ', 0, "0"},
        {0, 10, 0, 0, 0, ' ', 0, "0"},
        {0, 16, 0, 5, 0, ' ', 0, "    0"},
        // A value equal to the base is two digits.
        {2, 2, 0, 0, 0, ' ', 0, "10"},
        {8, 8, 0, 0, 0, ' ', 0, "10"},
        {10, 10, 0, 0, 0, ' ', 0, "10"},
        {16, 16, 0, 0, 0, ' ', 0, "10"},
        // The value is always unsigned; the letters follow upper_case.
        {0xFFFFFFFFu, 2, 0, 0, 0, ' ', 0, std::string(32, '1')},
        {0xFFFFFFFFu, 8, 0, 0, 0, ' ', 0, "37777777777"},
        {0xFFFFFFFFu, 10, 0, 0, 0, ' ', 0, "4294967295"},
        {0xFFFFFFFFu, 16, 0, 0, 0, ' ', 0, "ffffffff"},
        {0xFFFFFFFFu, 16, 0, 0, 0, ' ', 1, "FFFFFFFF"},
        {0xABCDEF, 16, 0, 0, 0, ' ', 0, "abcdef"},
        {0xABCDEF, 10, 0, 0, 0, ' ', 1, "11259375"},
        // The most negative word arrives as its own magnitude.
        {0x80000000u, 10, 1, 0, 0, ' ', 0, "-2147483648"},
        // The longest field the function can build: sign and 32 digits.
        {0xFFFFFFFFu, 2, 1, 0, 0, ' ', 0, "-" + std::string(32, '1')},
        {1, 2, 0, 32, 0, '0', 0, std::string(31, '0') + "1"},
        {0x80060000u, 16, 0, 8, 0, '0', 0, "80060000"},
        // Sign, zero fill and justification.
        {42, 10, 1, 0, 0, ' ', 0, "-42"},
        {42, 10, 1, 5, 0, ' ', 0, "  -42"},
        {42, 10, 1, 5, 0, '0', 0, "-0042"},
        {42, 10, 1, 4, 0, '0', 0, "-042"},
        {42, 10, 1, 3, 0, '0', 0, "-42"},
        {42, 10, 1, 2, 0, '0', 0, "-42"},
        {42, 10, 1, 10, 0, '0', 0, "-000000042"},
        {42, 10, 1, 5, 1, ' ', 0, "-42  "},
        {42, 10, 1, 5, 1, '0', 0, "-42  "},
        {42, 10, 0, 5, 0, '0', 0, "00042"},
        {42, 10, 0, 10, 1, '0', 0, "42        "},
        {12345, 10, 0, 6, 1, ' ', 0, "12345 "},
        // Any fill other than '0' goes ahead of the sign.
        {42, 10, 1, 5, 0, '*', 0, "**-42"},
        // Only the low byte of pad_char counts, in the sign-first branch too.
        {42, 10, 1, 5, 0, 0x1230, 0, "-0042"},
        {42, 10, 0, 4, 0, 0xFFFFFF2Au, 0, "**42"},
        // Any nonzero flag counts as set.
        {42, 10, 0x80000000u, 5, 0x100, '0', 0, "-42  "},
        {0xABC, 16, 0, 0, 0, ' ', 0x100, "ABC"},
        // No width, a negative one or one below the length: nothing is cut.
        {42, 10, 1, -1, 0, '0', 0, "-42"},
        {42, 10, 1, INT32_MIN, 0, ' ', 0, "-42"},
        {123456, 10, 0, 2, 0, '0', 0, "123456"},
        // The widest field the formatter ever asks for.
        {1, 10, 0, 256, 0, ' ', 0, std::string(255, ' ') + "1"},
    };
    return cases;
}

const std::vector<format_case>& format_cases() {
    using namespace std::string_literals;
    static const std::vector<format_case> cases = {
        // format, argument words, bytes on the line, halts
        {"", {}, "", false},
        {"100%", {}, "100", false},
        {"abc%-05", {}, "abc", false},
        {"%l", {}, "", false},
        {"a\nb", {}, "a\n\rb", false},
        {"\r\n", {}, "\r\n\r", false},
        {"\xE9%\xFF", {}, "\xE9\xFF", false},
        // Unknown conversions print themselves, take no word and ignore flags and width.
        {"%%", {}, "%", false},
        {"%5%", {}, "%", false},
        {"%-5%", {}, "%", false},
        {"%q%d", {word(5)}, "q5", false},
        {"%B%i%p%d", {word(5)}, "Bip5", false},
        {"% d", {}, " d", false},
        {"%+d", {}, "+d", false},
        {"%#x", {}, "#x", false},
        {"%*d", {}, "*d", false},
        // 'l' only right after '%'; each flag at most once and in order.
        {"%ld", {word(5)}, "5", false},
        {"%lld", {}, "ld", false},
        {"%-ld", {}, "ld", false},
        {"%l-5d]", {word(5)}, "5    ]", false},
        {"%0-5d", {}, "-5d", false},
        {"%--5d", {}, "-5d", false},
        {"%005d", {word(7)}, "00007", false},
        {"%00d", {word(7)}, "7", false},
        // A precision is skipped and never cuts.
        {"%.3d", {word(5)}, "5", false},
        {"%5.3d", {word(5)}, "    5", false},
        {"%.d", {word(5)}, "5", false},
        {"%3.1s", {string_at("abcdef")}, "abcdef", false},
        // Numbers.
        {"%d", {word(static_cast<uint32_t>(-42))}, "-42", false},
        {"%5d", {word(static_cast<uint32_t>(-42))}, "  -42", false},
        {"%05d", {word(static_cast<uint32_t>(-42))}, "-0042", false},
        {"%03d", {word(static_cast<uint32_t>(-42))}, "-42", false},
        {"%-05d]", {word(static_cast<uint32_t>(-42))}, "-42  ]", false},
        {"%D", {word(static_cast<uint32_t>(-7))}, "-7", false},
        {"%d", {word(0x80000000u)}, "-2147483648", false},
        {"%d", {word(0x7FFFFFFFu)}, "2147483647", false},
        {"%u %U", {word(0xFFFFFFFFu), word(0xFFFFFFFFu)}, "4294967295 4294967295", false},
        {"%o %O", {word(8), word(8)}, "10 10", false},
        {"%b", {word(5)}, "101", false},
        {"%032b", {word(1)}, std::string(31, '0') + "1", false},
        {"%x %X", {word(0xABC), word(0xABC)}, "abc ABC", false},
        {"%08x", {word(0x80060000u)}, "80060000", false},
        {"%5x", {word(0)}, "    0", false},
        {"%-5x]", {word(0xAB)}, "ab   ]", false},
        {"%d %d %d %d %d", {word(1), word(2), word(3), word(4), word(5)}, "1 2 3 4 5", false},
        // %c: the low byte, blank fill only; a lone NUL field is the end marker's twin.
        {"%c", {word(0x141)}, "A", false},
        {"%3c]", {word(0x41)}, "  A]", false},
        {"%-3c]", {word(0x41)}, "A  ]", false},
        {"%03c]", {word(0x41)}, "  A]", false},
        {"%c]", {word(0)}, "]", false},
        {"%-1c]", {word(0)}, "]", false},
        {"%2c]", {word(0)}, " \0]"s, false},
        {"%-2c]", {word(0)}, "\0 ]"s, false},
        {"%c", {word(0x0A)}, "\n\r", false},
        {"%c", {word(0xFF)}, "\xFF", false},
        // %s: blank fill only, never cut.
        {"%5s]", {string_at("abc")}, "  abc]", false},
        {"%-5s]", {string_at("abc")}, "abc  ]", false},
        {"%05s]", {string_at("abc")}, "  abc]", false},
        {"%2s", {string_at("abc")}, "abc", false},
        {"%s]", {string_at("")}, "]", false},
        {"%5s]", {string_at("")}, "     ]", false},
        {"%-5s]", {string_at("")}, "     ]", false},
        {"%s", {string_at("x\ny")}, "x\n\ry", false},
        // The 256-character limit on fields.
        {"%256d", {word(1)}, blanks_255 + "1", false},
        halt_after("%257d", {word(1)}, ""),
        {"%256c", {word(0x41)}, blanks_255 + "A", false},
        halt_after("%257c", {word(0x41)}, ""),
        {"%-256s", {string_at("q")}, "q" + blanks_255, false},
        halt_after("%257s", {string_at("q")}, ""),
        {"%s", {string_at(text_256)}, text_256, false},
        halt_after("%s", {string_at(text_257)}, ""),
        halt_after("%-5s", {string_at(text_257)}, ""),
        halt_after("ab%d%257d]", {word(1), word(2)}, "ab1"),
        // ... and on text runs.
        {text_256, {}, text_256, false},
        halt_after(text_257, {}, ""),
        {text_256 + "%d", {word(3)}, text_256 + "3", false},
        halt_after("0123456789%d" + text_257, {word(3)}, "01234567893"),
        // Widths wrap modulo 2^32 and read as signed.
        {"%4294967297d", {word(5)}, "5", false},
        {"%4294967552d", {word(5)}, blanks_255 + "5", false},
        halt_after("%4294967553d", {word(5)}, ""),
        {"%2147483648d", {word(5)}, "5", false},
        {"%2147483648s", {string_at("abc")}, "abc", false},
        {"%2147483648c", {word(0x41)}, "A", false},
        {"%-2147483648c]", {word(0x41)}, "A]", false},
    };
    return cases;
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    if (out.size() > 80) {
        out = out.substr(0, 40) + "...(" + std::to_string(bytes.size()) + " bytes)";
    }
    return out;
}

bool words_are_widened_bytes(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) {
        if (w != static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(w & 0xFF)))) {
            return false;
        }
    }
    return true;
}

std::string low_bytes(const std::vector<uint32_t>& words) {
    std::string bytes;
    for (uint32_t w : words) {
        bytes += static_cast<char>(w & 0xFF);
    }
    return bytes;
}

}  // namespace console_cases
