// Numbers as the tool's messages and memory map print them.
#pragma once

#include <cstdint>
#include <string>

namespace mkbootimage {

// Decimal with thousands separators: 24772608 -> "24,772,608".
std::string grouped(uint64_t value);

// An address or word: 0x81ccc7e0 -> "0x81CCC7E0".
std::string hex32(uint32_t value);

// Parses a decimal or 0x-prefixed count; false unless the whole text is one.
bool parse_count(const std::string& text, uint64_t& value);

}  // namespace mkbootimage
