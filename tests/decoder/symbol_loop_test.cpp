// The symbol loop on streams written symbol by symbol: each kind of symbol,
// the three faults, the stop at the output size and at an end marker, and
// random valid sequences for several lc, lp and pb.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "tests/decoder/decode_harness.h"
#include "tests/decoder/symbol_encoder.h"

namespace lzma_test {
namespace {

using symbols = std::function<void(symbol_encoder&)>;

struct symbol_case {
    const char* name;
    symbols write;
    uint32_t output_size;
    lzma::decode_result result;
    std::string output;  // the bytes written; the rest of the output stays untouched
};

std::ostream& operator<<(std::ostream& out, const symbol_case& c) { return out << c.name; }

void literals(symbol_encoder& e, const std::string& text) {
    for (char c : text) {
        e.literal(static_cast<uint8_t>(c));
    }
}

const symbol_case symbol_cases[] = {
    {"match_repeats_shorter_distance", [](symbol_encoder& e) { literals(e, "AB"); e.match(2, 5); }, 7,
     lzma::decode_ok, "ABABABA"},
    {"match_from_before_first_byte", [](symbol_encoder& e) { literals(e, "AB"); e.match(3, 5); }, 7,
     lzma::data_error, "AB"},
    {"match_from_first_byte", [](symbol_encoder& e) { literals(e, "ABC"); e.match(3, 4); }, 7, lzma::decode_ok,
     "ABCABCA"},
    {"match_rep0_top_bit_set", [](symbol_encoder& e) { literals(e, "A"); e.match(0x80000001u, 2); }, 3,
     lzma::data_error, "A"},
    {"longest_match", [](symbol_encoder& e) { literals(e, "x"); e.match(1, 273); }, 274, lzma::decode_ok,
     std::string(274, 'x')},
    {"match_cut_at_output_size",
     [](symbol_encoder& e) { literals(e, "A"); e.match(1, 10), literals(e, "never decoded"); }, 5,
     lzma::decode_ok, "AAAAA"},
    {"repeat_cut_at_output_size", [](symbol_encoder& e) { literals(e, "AB"); e.match(2, 2); e.repeat(0, 20); },
     9, lzma::decode_ok, "ABABABABA"},
    {"end_marker_first", [](symbol_encoder& e) { e.end_marker(); }, 16, lzma::decode_ok, ""},
    {"end_marker_before_output_size", [](symbol_encoder& e) { literals(e, "XY"); e.end_marker(); }, 10,
     lzma::decode_ok, "XY"},
    {"nothing_to_decode", [](symbol_encoder&) {}, 0, lzma::decode_ok, ""},
    {"repeat0_first", [](symbol_encoder& e) { e.repeat(0, 2); }, 4, lzma::data_error, ""},
    {"repeat1_first", [](symbol_encoder& e) { e.repeat(1, 2); }, 4, lzma::data_error, ""},
    {"repeat2_first", [](symbol_encoder& e) { e.repeat(2, 2); }, 4, lzma::data_error, ""},
    {"repeat3_first", [](symbol_encoder& e) { e.repeat(3, 2); }, 4, lzma::data_error, ""},
    {"short_repeat_first", [](symbol_encoder& e) { e.short_repeat(); }, 4, lzma::data_error, ""},
    {"short_repeat_second", [](symbol_encoder& e) { literals(e, "Q"); e.short_repeat(); }, 2, lzma::decode_ok,
     "QQ"},
    // The literal behind a match is decoded against the match byte: equal to
    // it all through, differing in the first bit, differing in the last.
    {"matched_literals",
     [](symbol_encoder& e) {
         literals(e, "AB"); e.match(2, 2); e.literal('A'); e.match(3, 2); e.literal(0xC1); e.match(4, 3);
             e.literal(0xC0); e.literal('z');
     },
     13, lzma::decode_ok, "ABABAAB\xC1" "AAB\xC0" "z"},
    // Each repeat moves its distance to rep0 and those before it back.
    {"repeat_history",
     [](symbol_encoder& e) {
         literals(e, "abcdefgh"); e.match(8, 2); e.literal('1'); e.match(5, 2); e.literal('2'); e.match(3, 2);
             e.literal('3');
         // history now 3, 5, 8, 1
         e.repeat(3, 2); e.repeat(3, 2); e.repeat(2, 2); e.repeat(1, 2); e.repeat(0, 2); e.short_repeat();
     },
     28, lzma::decode_ok, "abcdefghab1gh2gh3" "33" "gh" "3g" "h3" "33" "g"},
    {"data_error_keeps_bytes_written", [](symbol_encoder& e) { literals(e, "keep"); e.short_repeat(); e.match(99, 2); },
     20, lzma::data_error, "keepp"},
};

class symbol_case_test : public ::testing::TestWithParam<symbol_case> {};

TEST_P(symbol_case_test, decodes_as_given) {
    const symbol_case& c = GetParam();
    const properties p{3, 0, 2};
    symbol_encoder encoder(p.lc, p.lp, p.pb);
    c.write(encoder);
    // The encoder's own model must agree with the case, or the case is wrong.
    ASSERT_EQ(encoder.fails(), c.result == lzma::data_error);
    const std::vector<uint8_t> stream = encoder.finish();

    const decode_run run = decode(stream, p, c.output_size);
    EXPECT_EQ(run.result, c.result);
    std::string expected = c.output;
    expected.resize(c.output_size, static_cast<char>(untouched));
    EXPECT_EQ(std::string(run.output.begin(), run.output.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(symbols, symbol_case_test, ::testing::ValuesIn(symbol_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An end marker ends the decoding, also with no size: a kernel_size of
// 0xFFFFFFFF means nothing of its own.
TEST(symbol_loop, end_marker_ends_an_all_ones_size) {
    const properties p{3, 0, 2};
    symbol_encoder encoder(p.lc, p.lp, p.pb);
    literals(encoder, "end");
    encoder.match(3, 40);
    encoder.end_marker();
    const std::vector<uint8_t> expected = encoder.expected_output();
    decode_limits limits;
    limits.output_capacity = expected.size();  // a write behind the marker's position faults
    const decode_run run = decode(encoder.finish(), p, 0xFFFFFFFFu, limits);
    EXPECT_EQ(run.result, lzma::decode_ok);
    EXPECT_EQ(run.output, expected);
}

// Matches of every distance slot a megabyte of output allows, each at the
// smallest and the largest distance of its slot.
TEST(symbol_loop, every_distance_slot) {
    const properties p{0, 0, 0};
    symbol_encoder encoder(p.lc, p.lp, p.pb);
    for (uint32_t i = 0; i < 256; ++i) {
        encoder.literal(static_cast<uint8_t>(i * 37));
    }
    while (encoder.output_position() < (1u << 20)) {
        encoder.match(256, 273);
    }
    uint32_t slots = 0;
    for (uint32_t top = 0; (2u << top) <= encoder.output_position(); ++top) {
        for (uint32_t half = 0; half < 2; ++half) {
            const uint32_t low = top == 0 ? half : (2 + half) << (top - 1);  // smallest distance of the slot
            const uint32_t high = top == 0 ? half : low + (1u << (top - 1)) - 1;
            encoder.match(low + 1, 2 + slots % 20);
            encoder.literal(static_cast<uint8_t>(slots));
            encoder.match(high + 1, 2 + slots % 7);
            ++slots;
        }
    }
    ASSERT_FALSE(encoder.fails());
    EXPECT_GE(slots, 40u);
    const std::vector<uint8_t> expected = encoder.expected_output();
    const decode_run run = decode(encoder.finish(), p, static_cast<uint32_t>(expected.size()));
    EXPECT_EQ(run.result, lzma::decode_ok);
    EXPECT_TRUE(run.output == expected);
}

// Random valid symbol sequences, matched literals and all four repeats
// among them, for narrow and wide literal contexts: the output, and the
// table cell by cell.
class random_sequence_test : public ::testing::TestWithParam<properties> {};

TEST_P(random_sequence_test, decodes_to_the_symbols_output) {
    const properties p = GetParam();
    std::mt19937 random(p.lc * 100 + p.lp * 10 + p.pb);
    symbol_encoder encoder(p.lc, p.lp, p.pb);
    while (encoder.output_position() < 40000) {
        const uint32_t position = encoder.output_position();
        const uint32_t choice = position < 2 ? 0 : random() % 10;
        const uint32_t length = 2 + (random() % 4 == 0 ? random() % 272 : random() % 10);
        if (choice < 4) {
            // Few distinct bytes, so that matched literals often equal their match byte.
            encoder.literal(static_cast<uint8_t>(random() % 4 == 0 ? random() : 'a' + random() % 3));
        } else if (choice < 6) {
            encoder.match(1 + random() % std::min<uint32_t>(position, random() % 2 ? 64 : position), length);
        } else if (choice < 9) {
            encoder.repeat(random() % 4, length);
        } else {
            encoder.short_repeat();
        }
    }
    ASSERT_FALSE(encoder.fails());
    const std::vector<uint8_t> expected = encoder.expected_output();
    const decode_run run = decode(encoder.finish(), p, static_cast<uint32_t>(expected.size()));
    EXPECT_EQ(run.result, lzma::decode_ok);
    EXPECT_TRUE(run.output == expected);
    // Every group at its place: the same cells moved the same way.
    EXPECT_TRUE(run.table == encoder.cells());
}

INSTANTIATE_TEST_SUITE_P(properties, random_sequence_test,
                         ::testing::Values(properties{3, 0, 2}, properties{0, 0, 0}, properties{1, 2, 2},
                                           properties{0, 4, 4}, properties{8, 0, 1}, properties{4, 4, 3},
                                           properties{8, 4, 4}),
                         [](const auto& info) { return to_string(info.param); });

}  // namespace
}  // namespace lzma_test
