// The one count parser of the host tools, and the number text they print.
#include <gtest/gtest.h>

#include "host/number_text.h"

namespace {

// For a refused text the value is not compared with anything; the table gives 0 there.
struct count_case {
    const char* text;
    bool accepted;
    uint64_t value;
};

// The last three rows exceed 64 bits. Arithmetic that merely wrapped would turn the first two into
// 0 and 99999999999999999999 into 7766279631452241919, so overflow has to be noticed, not just
// computed.
const count_case count_cases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"007", true, 7},  // decimal, not octal
    {"0x1f", true, 0x1F},
    {"0XdeadBEEF", true, 0xDEADBEEF},
    {"0x0", true, 0},
    {"18446744073709551615", true, UINT64_MAX},
    {"0xFFFFFFFFFFFFFFFF", true, UINT64_MAX},
    {"", false, 0},
    {" 1", false, 0},
    {"1 ", false, 0},
    {"+1", false, 0},
    {"-1", false, 0},
    {" -1", false, 0},
    {"0x", false, 0},
    {"0x 1", false, 0},
    {"0x-1", false, 0},
    {"0x0x1", false, 0},
    {"12z", false, 0},
    {"1e3", false, 0},
    {"0b1", false, 0},
    {"8M", false, 0},
    {"18446744073709551616", false, 0},
    {"0x10000000000000000", false, 0},
    {"99999999999999999999", false, 0},
};

TEST(parse_count, takes_whole_decimal_and_hex_counts_only) {
    for (const count_case& c : count_cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // A starting value that is no row's result, so a write on refusal, even of 0, would show.
        uint64_t value = 12345;
        EXPECT_EQ(host::parse_count(c.text, value), c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : 12345u) << "a refused text leaves the value alone";
    }
}

TEST(number_text, groups_thousands_and_writes_eight_hex_digits) {
    EXPECT_EQ(host::grouped(0), "0");
    EXPECT_EQ(host::grouped(999), "999");
    EXPECT_EQ(host::grouped(1000), "1,000");
    EXPECT_EQ(host::grouped(24772608), "24,772,608");
    EXPECT_EQ(host::grouped(UINT64_MAX), "18,446,744,073,709,551,615");
    // Upper case is the default for the digits, and the x of the prefix stays small in both forms.
    EXPECT_EQ(host::hex32(0x81ccc7e0u), "0x81CCC7E0");
    EXPECT_EQ(host::hex32(0x8006000cu, host::hex_digits::lower), "0x8006000c");
    EXPECT_EQ(host::hex32(0), "0x00000000");
}

}  // namespace
