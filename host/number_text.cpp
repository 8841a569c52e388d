/*
 * Converts between numbers and text: grouped and hex32 format them, and parse_count reads one
 * strictly, digit by digit through digit_value.
 */
#include "host/number_text.h"

#include <cstdio>

namespace host {

std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    // Runs from the right so that positions still to come stay valid: 24772608 takes a comma at 5,
    // then at 2. The index is signed because it ends at 0 or below.
    for (int insert_at = static_cast<int>(digits.size()) - 3; insert_at > 0; insert_at -= 3) {
        digits.insert(static_cast<size_t>(insert_at), ",");
    }
    return digits;
}

std::string hex32(uint32_t value, hex_digits digits) {
    char text[16];
    std::snprintf(text, sizeof text, digits == hex_digits::upper ? "0x%08X" : "0x%08x", static_cast<unsigned>(value));
    return text;
}

namespace {

// The digit's value in `base`, or -1.
int digit_value(char c, uint32_t base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

}  // namespace

bool parse_count(const std::string& text, uint64_t& value) {
    // By hand rather than strtoull, which takes blanks, a sign and a second
    // 0x after the first.
    const bool is_hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const uint32_t base = is_hex ? 16 : 10;
    const size_t first = is_hex ? 2 : 0;
    // Refuses both an empty text and a bare "0x".
    if (text.size() == first) return false;
    uint64_t parsed = 0;
    for (size_t at = first; at < text.size(); ++at) {
        const int digit = digit_value(text[at], base);
        if (digit < 0) return false;
        // Tests before multiplying, since the product could wrap. In decimal, 1844674407370955161
        // may be followed by 5, giving UINT64_MAX, but not by 6.
        if (parsed > (UINT64_MAX - static_cast<uint64_t>(digit)) / base) return false;
        parsed = parsed * base + static_cast<uint64_t>(digit);
    }
    value = parsed;
    return true;
}

}  // namespace host
