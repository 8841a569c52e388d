#include "image/number_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace mkbootimage {

std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    for (int insert_at = static_cast<int>(digits.size()) - 3; insert_at > 0; insert_at -= 3) {
        digits.insert(static_cast<size_t>(insert_at), ",");
    }
    return digits;
}

std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

bool parse_count(const std::string& text, uint64_t& value) {
    // strtoull would take a sign or leading blanks; a count has neither.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    // Leading zeros do not make a count octal.
    const bool is_hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, is_hex ? 16 : 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    value = parsed;
    return true;
}

}  // namespace mkbootimage
