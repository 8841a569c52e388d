// lc + lp above 4, up to lc 8 with lp 4 (properties up to 224), which
// liblzma neither writes nor reads: streams from lzma-alone, with the sizes
// and properties bytes it writes into the .lzma header.

#include <gtest/gtest.h>

#include "tests/decoder/decode_harness.h"

namespace lzma_test {
namespace {

struct wide_case {
    properties p;
    bool end_marker;
};

std::ostream& operator<<(std::ostream& out, const wide_case& c) {
    return out << c.p << (c.end_marker ? ", end marker" : "");
}

class lzma_alone_test : public ::testing::TestWithParam<wide_case> {};

TEST_P(lzma_alone_test, round_trip) {
    if (!have_lzma_alone()) {
        GTEST_SKIP() << "lzma-alone was not found";
    }
    const wide_case& c = GetParam();
    std::vector<uint8_t> data = mixed_input(40 * 1024, 5);
    const std::vector<uint8_t> text = text_input(20 * 1024, 6);
    data.insert(data.end(), text.begin(), text.end());

    const lzma_file file = lzma_alone_encode(data, c.p, c.end_marker);
    EXPECT_EQ(file.properties_byte, c.p.lc + 9 * c.p.lp + 45 * c.p.pb);
    // With an end marker lzma-alone records no size: all ones, of which the
    // loader keeps the low 32 bits, a size like any other.
    EXPECT_EQ(file.uncompressed_size, c.end_marker ? UINT64_MAX : data.size());
    const uint32_t size = static_cast<uint32_t>(file.uncompressed_size);
    decode_limits limits;
    limits.output_capacity = data.size();
    const decode_run run = decode(file.data, c.p, size, limits);
    EXPECT_EQ(run.result, lzma::decode_ok);
    EXPECT_TRUE(run.output == data);
}

INSTANTIATE_TEST_SUITE_P(properties, lzma_alone_test,
                         ::testing::Values(wide_case{{8, 4, 4}, false}, wide_case{{8, 4, 4}, true},
                                           wide_case{{5, 0, 0}, false}, wide_case{{2, 3, 1}, true},
                                           wide_case{{4, 4, 2}, false}, wide_case{{8, 0, 2}, true},
                                           wide_case{{1, 4, 3}, false}),
                         [](const auto& info) {
                             return to_string(info.param.p) + (info.param.end_marker ? "_end_marker" : "");
                         });

}  // namespace
}  // namespace lzma_test
