// format_number on the host: the fields of the number table, and nothing
// written behind them.
#include <gtest/gtest.h>

#include <cstring>

#include "console/console.h"
#include "format_cases.h"

namespace {

// Lies outside ASCII, so it equals no character of any field in the table and an overwritten byte
// cannot pass for an untouched one.
constexpr uint8_t untouched = 0xA5;

TEST(format_number, builds_each_field_and_writes_nothing_behind_it) {
    for (const auto& c : console_cases::number_cases()) {
        SCOPED_TRACE("value " + std::to_string(c.value) + " base " + std::to_string(c.base) + " width " +
                     std::to_string(c.width) + " -> \"" + c.field + "\"");
        char buffer[300];
        // Filled again for each case, so that what a longer earlier field left behind is not taken
        // for a write by this one.
        std::memset(buffer, untouched, sizeof buffer);
        const int32_t length = format_number(buffer, c.value, c.base, c.negative, c.width, c.left_justify,
                                             c.pad_char, c.upper_case);
        ASSERT_EQ(length, static_cast<int32_t>(c.field.size()));
        EXPECT_EQ(std::string(buffer, length), c.field);
        for (size_t i = length; i < sizeof buffer; ++i) {
            // The cast matters where char is signed: the byte would read as -91 and never equal
            // 165.
            ASSERT_EQ(static_cast<uint8_t>(buffer[i]), untouched) << "byte " << i << " written";
        }
    }
}

}  // namespace
