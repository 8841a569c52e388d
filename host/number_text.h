// Numbers as the host tools print and parse them.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Decimal with thousands separators: 24772608 -> "24,772,608".
std::string grouped(uint64_t value);

// An address or word in eight digits: 0x81ccc7e0 -> "0x81CCC7E0", or with
// lower-case digits "0x81ccc7e0" (as the board's own console prints words).
enum class hex_digits { upper, lower };
std::string hex32(uint32_t value, hex_digits digits = hex_digits::upper);

// A count: one or more decimal digits (leading zeros do not make it octal),
// or 0x / 0X and one or more hexadecimal digits, and nothing else: no sign,
// no blank, no second prefix. False, with `value` untouched, unless the whole
// text is one count that fits 64 bits.
bool parse_count(const std::string& text, uint64_t& value);

}  // namespace host
