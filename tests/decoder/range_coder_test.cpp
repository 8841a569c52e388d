// The range decoder's ends: the table fill, the five start bytes, the
// input used up, the final check, and input behind the last byte needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/decoder/decode_harness.h"
#include "tests/decoder/symbol_encoder.h"

namespace lzma_test {
namespace {

const properties carried{1, 2, 2};

// A stream of every kind of symbol, for tests that only need a valid one.
symbol_encoder some_symbols() {
    symbol_encoder e(carried.lc, carried.lp, carried.pb);
    for (char c : std::string("range coded ")) {
        e.literal(static_cast<uint8_t>(c));
    }
    e.match(6, 30);
    e.literal('!');
    e.repeat(0, 5);
    e.short_repeat();
    e.match(2, 9);
    e.repeat(1, 3);
    return e;
}

// The table as the decoder leaves it, with a canary word on each side.
struct table_run {
    lzma::decode_result result;
    std::vector<uint32_t> cells;  // canary, the table, canary
};

constexpr uint32_t canary = 0xDEADBEEF;

table_run decode_with_table(const std::vector<uint8_t>& input, const properties& p, uint32_t output_size) {
    table_run run;
    run.cells.assign(lzma::probability_cells(p.lc, p.lp) + 2, canary);
    std::vector<uint8_t> output(output_size + 1);
    run.result = lzma::decode(input.data(), static_cast<uint32_t>(input.size()), output.data(), output_size, p.lc,
                              p.lp, p.pb, run.cells.data() + 1);
    return run;
}

TEST(probability_table, every_cell_starts_at_even_odds_and_nothing_behind_is_touched) {
    for (const properties p : {properties{0, 0, 0}, carried, properties{8, 4, 4}}) {
        SCOPED_TRACE(to_string(p));
        // Too short to start the range decoder: the fill still comes first.
        const table_run run = decode_with_table({1, 2, 3, 4}, p, 100);
        EXPECT_EQ(run.result, lzma::data_error);
        ASSERT_EQ(run.cells.size(), lzma::probability_cells(p.lc, p.lp) + 2u);
        EXPECT_EQ(run.cells.front(), canary);
        EXPECT_EQ(run.cells.back(), canary);
        EXPECT_TRUE(std::all_of(run.cells.begin() + 1, run.cells.end() - 1, [](uint32_t c) { return c == 0x400; }));
    }
    EXPECT_EQ(lzma::probability_cells(0, 0), 2614u);
    EXPECT_EQ(lzma::probability_table_size(1, 2), 31960u);
    EXPECT_EQ(lzma::probability_cells(8, 4), 3147574u);
}

// The first bit with a fresh cell and the full range: bound 0x7FFFFC00.
TEST(probability_table, first_bit_moves_its_cell_by_a_32nd) {
    symbol_encoder literal_first(3, 0, 2);
    literal_first.literal('L');
    EXPECT_EQ(decode_with_table(literal_first.finish(), {3, 0, 2}, 1).cells[1 + 0], 0x420u);

    symbol_encoder marker_first(3, 0, 2);
    marker_first.end_marker();
    const table_run marker = decode_with_table(marker_first.finish(), {3, 0, 2}, 1);
    EXPECT_EQ(marker.result, lzma::decode_ok);
    EXPECT_EQ(marker.cells[1 + 0], 0x3E0u);    // match flag of state 0: a 1
    EXPECT_EQ(marker.cells[1 + 192], 0x420u);  // its rep flag: a 0
}

// Long runs of one bit take cells to the update's fixed points, 2017 for
// zeros and 31 for ones, and never beyond.
TEST(probability_table, cells_stay_between_31_and_2017) {
    symbol_encoder e(3, 0, 2);
    e.literal(0);
    for (int i = 0; i < 400; ++i) {
        e.repeat(0, 273);
    }
    const table_run run = decode_with_table(e.finish(), {3, 0, 2}, static_cast<uint32_t>(e.output_position()));
    ASSERT_EQ(run.result, lzma::decode_ok);
    const auto [low, high] = std::minmax_element(run.cells.begin() + 1, run.cells.end() - 1);
    EXPECT_EQ(*low, 31u);
    EXPECT_EQ(*high, 2017u);
}

TEST(range_decoder, first_byte_changes_nothing) {
    const symbol_encoder e = some_symbols();
    std::vector<uint8_t> stream = e.finish();
    ASSERT_EQ(stream[0], 0);
    const uint32_t size = e.output_position();
    for (const uint8_t first : {0x01, 0x7F, 0x80, 0xFF}) {
        stream[0] = first;
        const decode_run run = decode(stream, carried, size);
        EXPECT_EQ(run.result, lzma::decode_ok) << int(first);
        EXPECT_EQ(run.output, e.expected_output()) << int(first);
    }
}

// rc_init needs five bytes whatever the output size; with a size of 0 it is
// all that is read, and the range is still full for the final check. Five
// bytes 0xFF give an rc_code equal to rc_range, which is not refused.
TEST(range_decoder, five_bytes_to_start) {
    const std::vector<uint8_t> five = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (size_t size = 0; size < 5; ++size) {
        const std::vector<uint8_t> short_input(five.begin(), five.begin() + size);
        EXPECT_EQ(decode(short_input, carried, 0).result, lzma::data_error) << size;
        const decode_run run = decode(short_input, carried, 8);
        EXPECT_EQ(run.result, lzma::data_error) << size;
        EXPECT_EQ(run.output, std::vector<uint8_t>(8, untouched));
    }
    EXPECT_EQ(decode(five, carried, 0).result, lzma::decode_ok);
}

// Input that ends right behind the last byte decoding takes: ok while the
// range stays at 1 << 24 or more after the last symbol, data_error below,
// though then too every output byte has been written.
TEST(range_decoder, input_ending_behind_the_last_byte_read) {
    bool seen_full_range = false;
    bool seen_low_range = false;
    std::mt19937 random(7);
    symbol_encoder e(carried.lc, carried.lp, carried.pb);
    for (int symbols = 0; symbols < 200 && !(seen_full_range && seen_low_range); ++symbols) {
        e.literal(static_cast<uint8_t>(random()));
        const bool needs_byte = e.final_check_needs_byte();
        if (needs_byte ? seen_low_range : seen_full_range) {
            continue;
        }
        (needs_byte ? seen_low_range : seen_full_range) = true;
        SCOPED_TRACE(needs_byte ? "range below 1 << 24" : "range at 1 << 24 or more");
        std::vector<uint8_t> stream = e.finish();
        const uint32_t size = e.output_position();
        stream.resize(e.bytes_read());
        const decode_run exact = decode(stream, carried, size);
        EXPECT_EQ(exact.result, needs_byte ? lzma::data_error : lzma::decode_ok);
        EXPECT_EQ(exact.output, e.expected_output());
        stream.pop_back();
        EXPECT_EQ(decode(stream, carried, size).result, lzma::data_error);
    }
    EXPECT_TRUE(seen_full_range && seen_low_range);
}

// Whatever lies behind the last byte needed is never read: there the
// input's buffer ends in an inaccessible page, though the decoder is told
// of more input. Each case runs with the range below 1 << 24 after the last
// symbol, where the final check looks at the position but reads nothing,
// and with the range above.
void expect_never_read_behind(const std::vector<uint8_t>& stream, uint32_t needed, uint32_t output_size,
                              const std::vector<uint8_t>& expected) {
    decode_limits limits;
    limits.input_readable = needed;
    const decode_run run = decode(stream, carried, output_size, limits);
    EXPECT_EQ(run.result, lzma::decode_ok);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), run.output.begin()));
}

// some_symbols() and then literals until the range behind them is (or is
// not) below 1 << 24.
symbol_encoder symbols_ending_with(bool range_below_top) {
    symbol_encoder e = some_symbols();
    for (uint8_t byte = 0; e.final_check_needs_byte() != range_below_top; ++byte) {
        e.literal(byte);
    }
    return e;
}

TEST(range_decoder, more_symbols_behind_the_output_size_are_never_read) {
    for (const bool range_below_top : {false, true}) {
        symbol_encoder e = symbols_ending_with(range_below_top);
        const uint32_t needed = e.bytes_read();
        const std::vector<uint8_t> expected = e.expected_output();
        for (int i = 0; i < 100; ++i) {
            e.literal(static_cast<uint8_t>(i));
        }
        expect_never_read_behind(e.finish(), needed, static_cast<uint32_t>(expected.size()), expected);
    }
}

TEST(range_decoder, end_marker_behind_the_output_size_is_never_read) {
    for (const bool range_below_top : {false, true}) {
        symbol_encoder e = symbols_ending_with(range_below_top);
        const uint32_t needed = e.bytes_read();
        const std::vector<uint8_t> expected = e.expected_output();
        e.end_marker();
        expect_never_read_behind(e.finish(), needed, static_cast<uint32_t>(expected.size()), expected);
    }
}

TEST(range_decoder, bytes_behind_an_end_marker_are_never_read) {
    for (const bool range_below_top : {false, true}) {
        symbol_encoder e = some_symbols();
        e.end_marker();
        for (uint8_t byte = 0; e.final_check_needs_byte() != range_below_top; ++byte) {
            e = some_symbols();
            for (uint8_t i = 0; i <= byte; ++i) {
                e.literal(i);
            }
            e.end_marker();
        }
        std::vector<uint8_t> stream = e.finish();
        stream.insert(stream.end(), 64, 0xFF);
        const std::vector<uint8_t> expected = e.expected_output();
        expect_never_read_behind(stream, e.bytes_read(), static_cast<uint32_t>(expected.size()) + 50, expected);
    }
}

// The first of the three faults: input used up inside a symbol. The bytes
// of the symbols before stay written, the broken one writes nothing.
TEST(range_decoder, input_used_up_inside_a_symbol) {
    symbol_encoder e(carried.lc, carried.lp, carried.pb);
    for (char c : std::string("complete")) {
        e.literal(static_cast<uint8_t>(c));
    }
    const uint32_t complete_bytes = e.bytes_read();
    e.match(8, 200);  // its bits need more input than the literals' stream holds
    std::vector<uint8_t> stream = e.finish();
    ASSERT_GT(e.bytes_read(), complete_bytes + 1);
    stream.resize(e.bytes_read() - 1);
    const decode_run run = decode(stream, carried, 208);
    EXPECT_EQ(run.result, lzma::data_error);
    std::vector<uint8_t> expected(208, untouched);
    std::copy_n("complete", 8, expected.begin());
    EXPECT_EQ(run.output, expected);
}

}  // namespace
}  // namespace lzma_test
