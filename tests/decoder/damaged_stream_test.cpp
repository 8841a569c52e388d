// Truncated, damaged and random streams, with this program built under the
// address and undefined-behaviour sanitizers. Input, output and table are
// heap blocks of exactly their size, so any access outside them, whatever
// the data, is reported and ends the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "loader/lzma_decoder.h"
#include "tests/decoder/symbol_encoder.h"
#include "tests/decoder/test_streams.h"

namespace lzma_test {
namespace {

struct exact_run {
    lzma::decode_result result;
    std::vector<uint8_t> output;
};

// The table for one lc and lp, reused from call to call (the fill makes it
// new each time), since the widest takes 12 MB.
class exact_table {
public:
    explicit exact_table(const properties& p)
        : p_(p), cells_(new uint32_t[lzma::probability_cells(p.lc, p.lp)]) {}
    const properties& p() const { return p_; }
    uint32_t* cells() { return cells_.get(); }

private:
    properties p_;
    std::unique_ptr<uint32_t[]> cells_;
};

exact_run decode_exact(const uint8_t* data, size_t size, exact_table& table, uint32_t output_size) {
    const std::unique_ptr<uint8_t[]> input(new uint8_t[size]);
    std::copy_n(data, size, input.get());
    const std::unique_ptr<uint8_t[]> output(new uint8_t[output_size]);
    std::memset(output.get(), 0, output_size);
    const properties& p = table.p();
    exact_run run;
    run.result = lzma::decode(input.get(), static_cast<uint32_t>(size), output.get(), output_size, p.lc, p.lp,
                              p.pb, table.cells());
    run.output.assign(output.get(), output.get() + output_size);
    return run;
}

exact_run decode_exact(const std::vector<uint8_t>& stream, exact_table& table, uint32_t output_size) {
    return decode_exact(stream.data(), stream.size(), table, output_size);
}

struct valid_stream {
    std::string name;
    properties p;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> data;
    uint32_t ok_from = 0;  // the shortest prefix that decodes with ok, when known
};

// A symbol sequence of every kind, so that truncation hits each symbol.
valid_stream symbol_stream(const properties& p) {
    std::mt19937 random(p.lc + 10 * p.lp);
    symbol_encoder e(p.lc, p.lp, p.pb);
    while (e.output_position() < 3000) {
        const uint32_t position = e.output_position();
        const uint32_t choice = position < 2 ? 0 : random() % 8;
        if (choice < 4) {
            e.literal(static_cast<uint8_t>('a' + random() % 5));
        } else if (choice == 4) {
            e.match(1 + random() % position, 2 + random() % 40);
        } else if (choice < 7) {
            e.repeat(random() % 4, 2 + random() % 20);
        } else {
            e.short_repeat();
        }
    }
    valid_stream s{"symbols_" + to_string(p), p, e.finish(), e.expected_output()};
    s.ok_from = e.bytes_read() + (e.final_check_needs_byte() ? 1 : 0);
    return s;
}

std::vector<valid_stream> valid_streams() {
    std::vector<valid_stream> streams;
    const properties carried{1, 2, 2};
    const std::vector<uint8_t> text = text_input(6000, 21);
    const std::vector<uint8_t> mixed = mixed_input(5000, 22);
    streams.push_back({"liblzma_text", carried, liblzma_encode(text, carried, false), text});
    streams.push_back({"liblzma_mixed_end_marker", {3, 0, 2}, liblzma_encode(mixed, {3, 0, 2}, true), mixed});
    streams.push_back({"liblzma_mixed_pb0", {0, 4, 0}, liblzma_encode(mixed, {0, 4, 0}, false), mixed});
    streams.push_back(symbol_stream(carried));
    streams.push_back(symbol_stream({8, 4, 4}));
    return streams;
}

// Input used up at every possible place: never ok with wrong bytes, and ok
// from the shortest complete prefix on.
TEST(damaged_streams, truncated_at_every_byte) {
    for (const valid_stream& s : valid_streams()) {
        SCOPED_TRACE(s.name);
        const uint32_t size = static_cast<uint32_t>(s.data.size());
        exact_table table(s.p);
        uint32_t first_ok = UINT32_MAX;
        for (size_t length = 0; length <= s.stream.size(); ++length) {
            const exact_run run = decode_exact(s.stream.data(), length, table, size);
            if (run.result == lzma::decode_ok) {
                first_ok = std::min<uint32_t>(first_ok, static_cast<uint32_t>(length));
                ASSERT_TRUE(run.output == s.data) << "ok with wrong bytes at length " << length;
            } else {
                ASSERT_EQ(run.result, lzma::data_error);
                ASSERT_EQ(first_ok, UINT32_MAX) << "data_error at length " << length << " behind an ok";
            }
        }
        EXPECT_LE(first_ok, s.stream.size());
        EXPECT_GE(first_ok, 5u);
        if (s.ok_from != 0) {
            EXPECT_EQ(first_ok, s.ok_from);
        }
    }
}

// Bytes flipped anywhere, and output sizes shorter and longer than the
// data: ok or data_error, and nothing touched outside the buffers.
TEST(damaged_streams, flipped_bytes) {
    std::mt19937 random(1234);
    for (const valid_stream& s : valid_streams()) {
        SCOPED_TRACE(s.name);
        exact_table table(s.p);
        for (int variant = 0; variant < 300; ++variant) {
            std::vector<uint8_t> damaged = s.stream;
            const int flips = 1 + variant % 8;
            for (int i = 0; i < flips; ++i) {
                damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            }
            const uint32_t sizes[] = {static_cast<uint32_t>(s.data.size()), static_cast<uint32_t>(random() % 64),
                                      static_cast<uint32_t>(s.data.size() * 4 + random() % 1000)};
            const exact_run run = decode_exact(damaged, table, sizes[variant % 3]);
            ASSERT_TRUE(run.result == lzma::decode_ok || run.result == lzma::data_error);
        }
    }
}

// Random bytes as range-coded data, for properties of every width.
TEST(damaged_streams, random_data) {
    std::mt19937 random(99);
    for (int variant = 0; variant < 3000; ++variant) {
        const uint32_t properties_byte = random() % 225;
        properties p{properties_byte % 9, (properties_byte / 9) % 5, properties_byte / 45};
        if (p.lc + p.lp > 8 && variant % 50 != 0) {
            p.lc /= 2;  // the widest tables only now and then: each fills megabytes
        }
        const std::vector<uint8_t> data = random_input(random() % 3000, static_cast<uint32_t>(random()));
        exact_table table(p);
        const exact_run run = decode_exact(data, table, random() % 20000);
        ASSERT_TRUE(run.result == lzma::decode_ok || run.result == lzma::data_error);
    }
}

}  // namespace
}  // namespace lzma_test
