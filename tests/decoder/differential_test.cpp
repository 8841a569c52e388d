// Streams that liblzma's encoder writes, for every lc, lp and pb that it
// allows, with and without an end marker: the decoder gives back the input.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/decoder/decode_harness.h"

namespace lzma_test {
namespace {

struct sample {
    const char* name;
    std::vector<uint8_t> data;
};

const std::vector<sample>& small_samples() {
    static const std::vector<sample> samples = {
        {"empty", {}},
        {"one_byte", {0x5A}},
        {"text", text_input(24 * 1024, 1)},
        {"zeros", std::vector<uint8_t>(24 * 1024, 0)},
        {"random", random_input(6 * 1024, 2)},
        {"mips_code", mips_code_input(48 * 1024, 200 * 1024)},
        {"mixed", mixed_input(48 * 1024, 3)},
    };
    return samples;
}

uint32_t dictionary_for(size_t size) {
    uint32_t dictionary = 4096;
    while (dictionary < size) {
        dictionary <<= 1;
    }
    return dictionary;
}

// With an end marker the decoder is also given more room than the data
// needs: the marker ends it with ok, and the room behind stays untouched.
void expect_round_trip(const std::vector<uint8_t>& data, const properties& p, bool end_marker, uint32_t preset) {
    const std::vector<uint8_t> stream = liblzma_encode(data, p, end_marker, preset, dictionary_for(data.size()));
    const uint32_t size = static_cast<uint32_t>(data.size());
    const decode_run exact = decode(stream, p, size);
    EXPECT_EQ(exact.result, lzma::decode_ok);
    EXPECT_TRUE(exact.output == data);
    if (end_marker) {
        const decode_run roomy = decode(stream, p, size + 100);
        EXPECT_EQ(roomy.result, lzma::decode_ok);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), roomy.output.begin()));
        EXPECT_TRUE(std::all_of(roomy.output.begin() + size, roomy.output.end(),
                                [](uint8_t b) { return b == untouched; }));
    }
}

std::vector<properties> liblzma_properties() {
    std::vector<properties> all;
    for (uint32_t lc = 0; lc <= 4; ++lc) {
        for (uint32_t lp = 0; lc + lp <= 4; ++lp) {
            for (uint32_t pb = 0; pb <= 4; ++pb) {
                all.push_back({lc, lp, pb});
            }
        }
    }
    return all;
}

class liblzma_stream_test : public ::testing::TestWithParam<properties> {};

TEST_P(liblzma_stream_test, every_sample_with_and_without_end_marker) {
    const properties p = GetParam();
    for (const sample& s : small_samples()) {
        for (const bool end_marker : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (end_marker ? ", end marker" : ", no end marker"));
            // Two of liblzma's parsers: the normal one and the fast one.
            expect_round_trip(s.data, p, end_marker, end_marker ? 1 : 6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(properties, liblzma_stream_test, ::testing::ValuesIn(liblzma_properties()),
                         [](const auto& info) { return to_string(info.param); });

// Megabytes, with distances up to the whole input back.
struct large_case {
    const char* name;
    properties p;
    bool end_marker;
};

std::ostream& operator<<(std::ostream& out, const large_case& c) { return out << c.name; }

class liblzma_large_test : public ::testing::TestWithParam<large_case> {};

TEST_P(liblzma_large_test, round_trip) {
    const large_case& c = GetParam();
    std::vector<uint8_t> data = mips_code_input(2 * 1024 * 1024, 0);
    const std::vector<uint8_t> mixed = mixed_input(1024 * 1024 + 333, 11);
    data.insert(data.end(), mixed.begin(), mixed.end());
    // The start again, 3 MiB on: one of the longest distances there are.
    data.insert(data.end(), data.begin() + 1000, data.begin() + 40000);
    expect_round_trip(data, c.p, c.end_marker, c.end_marker ? 1 : 6);
}

INSTANTIATE_TEST_SUITE_P(inputs, liblzma_large_test,
                         ::testing::Values(large_case{"carried_properties", {1, 2, 2}, false},
                                           large_case{"liblzma_defaults_end_marker", {3, 0, 2}, true},
                                           large_case{"position_heavy", {0, 4, 4}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lzma_test
