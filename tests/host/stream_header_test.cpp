// The 13-byte stream header as the host tools write and read it.
#include <gtest/gtest.h>

#include "host/host_error.h"
#include "host/stream_header.h"

namespace {

// Byte 0 holds the properties, bytes 1 to 4 the dictionary size and bytes 5 to 12 the uncompressed
// size. 0x00800000 is therefore stored as 00 00 80 00.
TEST(stream_header, writes_properties_then_both_sizes_little_endian) {
    const std::vector<uint8_t> bytes = host::header_bytes({0x5D, 0x00800000u, 0x0102030405060708ull});
    const std::vector<uint8_t> expected = {0x5D, 0x00, 0x00, 0x80, 0x00, 0x08, 0x07,
                                           0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(bytes, expected);

    std::vector<uint8_t> stream = bytes;
    stream.push_back(0xAA);
    host::set_uncompressed_size(stream, 0x17A0000u);
    const host::stream_header header = host::read_header(stream);
    EXPECT_EQ(header.properties, 0x5D);
    EXPECT_EQ(header.dictionary_size, 0x00800000u);
    EXPECT_EQ(header.uncompressed_size, 0x17A0000u);
    EXPECT_EQ(stream.back(), 0xAA) << "the data behind the header stay";
    // Twelve bytes are one short of a header.
    EXPECT_THROW(host::read_header(std::vector<uint8_t>(12)), host::error);
}

TEST(stream_header, splits_the_properties_byte) {
    // The valid bytes are 0 to 224, as 9 * 5 * 5 = 225. The highest, 224, is 8 + 9 * 4 + 45 * 4,
    // so lc 8, lp 4 and pb 4; 0x5D, or 93, is 3 + 45 * 2.
    for (uint32_t properties = 0; properties < 225; ++properties) {
        const host::lzma_properties split = host::split_properties_byte(static_cast<uint8_t>(properties));
        EXPECT_LE(split.lc, 8u);
        EXPECT_LE(split.lp, 4u);
        EXPECT_LE(split.pb, 4u);
        EXPECT_EQ(host::properties_byte(split), properties);
    }
}

}  // namespace
