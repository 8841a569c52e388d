// The number formatter: one numeric field, built in place in the caller's
// buffer with no scratch copy and no call to anything.
#include "console/console.h"

namespace {

inline char digit_character(uint32_t digit, uint32_t upper_case) {
    if (digit < 10) {
        return static_cast<char>('0' + digit);
    }
    return static_cast<char>((upper_case != 0 ? 'A' : 'a') + (digit - 10));
}

// Puts positions 0 to last in reverse order; the digits are produced least
// significant first.
inline void reverse(char* buffer, int32_t last) {
    for (int32_t first = 0; first < last - first; ++first) {
        const char kept = buffer[first];
        buffer[first] = buffer[last - first];
        buffer[last - first] = kept;
    }
}

inline void fill(char* buffer, int32_t from, int32_t to, char character) {
    for (int32_t position = from; position < to; ++position) {
        buffer[position] = character;
    }
}

}  // namespace

extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative, int32_t width,
                                 uint32_t left_justify, uint32_t pad_char, uint32_t upper_case) {
    // The stop test comes after the digit is written, so 0 still gives "0".
    int32_t digits_and_sign = 0;
    for (;;) {
        buffer[digits_and_sign++] = digit_character(value % base, upper_case);
        if (value < base) {
            break;
        }
        value /= base;
    }
    if (negative != 0) {
        buffer[digits_and_sign++] = '-';
    }
    // A width is a minimum; nothing is ever cut, and 0 or a negative width adds nothing.
    const int32_t length = digits_and_sign < width ? width : digits_and_sign;
    const char fill_character = static_cast<char>(pad_char & 0xFFu);

    if (left_justify != 0) {
        // Zero fill never applies behind the digits.
        fill(buffer, digits_and_sign, length, ' ');
        reverse(buffer, digits_and_sign - 1);
    } else if (negative != 0 && fill_character == '0') {
        // The sign goes ahead of the zeros: the first zero lands on the '-'
        // and the sign moves to the far end before the reversal.
        fill(buffer, digits_and_sign - 1, length - 1, '0');
        buffer[length - 1] = '-';
        reverse(buffer, length - 1);
    } else {
        fill(buffer, digits_and_sign, length, fill_character);
        reverse(buffer, length - 1);
    }
    return length;
}
