// The decode check of a stream before it goes into an image: every stream
// that liblzma and lzma-alone write passes, with and without an end marker;
// one that does not decode to exactly its header's size, or that liblzma
// decodes otherwise, is refused with a line saying what and where.
#include <gtest/gtest.h>

#include "host/stream_header.h"
#include "image/stream_check.h"
#include "image/tool_error.h"
#include "tests/decoder/test_streams.h"

namespace image_test {
namespace {

using lzma_test::properties;
using bytes = std::vector<uint8_t>;

// The size goes into the header as given and is not compared with `data`, so the damage cases can
// pair good data with a false size.
bytes with_header(uint8_t properties_byte, uint32_t dictionary_size, uint64_t size, const bytes& data) {
    bytes stream = host::header_bytes({properties_byte, dictionary_size, size});
    stream.insert(stream.end(), data.begin(), data.end());
    return stream;
}

// In the .lzma format this byte is (pb * 5 + lp) * 9 + lc: lc 1, lp 2, pb 2 give (2 * 5 + 2) * 9 +
// 1 = 109, or 0x6D.
uint8_t byte_of(const properties& p) { return static_cast<uint8_t>(host::properties_byte({p.lc, p.lp, p.pb})); }

// The header states the true size even with an end marker, so the marker then comes exactly where
// the size is reached.
bytes liblzma_stream(const bytes& data, const properties& p, bool end_marker) {
    return with_header(byte_of(p), 1u << 23, data.size(), lzma_test::liblzma_encode(data, p, end_marker));
}

// lzma-alone writes an all-ones size with an end marker; the loader needs
// the true size, which a user would write in.
bytes lzma_alone_stream(const bytes& data, const properties& p, bool end_marker) {
    // Of the file that lzma-alone wrote, the properties byte and the data are kept; the rest of
    // the header is built anew.
    const lzma_test::lzma_file file = lzma_test::lzma_alone_encode(data, p, end_marker);
    return with_header(file.properties_byte, 1u << 23, data.size(), file.data);
}

// Gives the refusal's text, or an empty string when the stream passes. Another kind of exception
// is not caught here, so it fails the test instead of looking like a refusal.
std::string refusal_of(const bytes& stream) {
    try {
        mkbootimage::check_stream_decodes(stream);
    } catch (const mkbootimage::refusal& refused) {
        return refused.what();
    }
    return "";
}

TEST(stream_check, passes_every_stream_that_liblzma_and_lzma_alone_write) {
    const properties choices[] = {{1, 2, 2}, {3, 0, 2}, {0, 0, 0}, {4, 0, 4}, {0, 4, 0}, {2, 2, 1}, {8, 4, 0}, {6, 1, 3}};
    const size_t sizes[] = {1, 2, 17, 1000, 65539};
    for (const properties& p : choices) {
        for (const size_t size : sizes) {
            // Zeros, noise and a mixture; the seeds come from the size, so a failing combination
            // can be run again with the same input.
            const std::vector<bytes> inputs = {bytes(size, 0), lzma_test::random_input(size, static_cast<uint32_t>(size)),
                                               lzma_test::mixed_input(size, static_cast<uint32_t>(size) + 1)};
            for (size_t kind = 0; kind < inputs.size(); ++kind) {
                for (const bool end_marker : {false, true}) {
                    SCOPED_TRACE(lzma_test::to_string(p) + " size " + std::to_string(size) + " input " +
                                 std::to_string(kind) + (end_marker ? " with end marker" : ""));
                    std::vector<bytes> streams;
                    // liblzma takes lc + lp up to 4. {8, 4, 0} with 12 and {6, 1, 3} with 7 are
                    // therefore tried with lzma-alone, when it is there.
                    if (p.lc + p.lp <= 4) streams.push_back(liblzma_stream(inputs[kind], p, end_marker));
                    if (lzma_test::have_lzma_alone()) streams.push_back(lzma_alone_stream(inputs[kind], p, end_marker));
                    for (const bytes& stream : streams) {
                        // The first call shows the refusal's text if there is one; the second
                        // compares the decoded bytes that the check returns.
                        EXPECT_EQ(refusal_of(stream), "");
                        EXPECT_EQ(mkbootimage::check_stream_decodes(stream), inputs[kind]);
                    }
                }
            }
        }
    }
}

struct damage_case {
    const char* name;
    // A function, not the bytes themselves, so that a stream is built when its test runs and not
    // while the table is initialised.
    bytes (*make)();
    const char* message;  // the whole refusal, or its beginning when it ends in "..."
};

const properties kernel_properties{1, 2, 2};
// The messages in damage_cases spell this number out, also one less and one more, so they must
// change with it.
constexpr size_t kernel_size = 200000;

// Repeats from far back, so that a small dictionary in the header matters.
const bytes& kernel() {
    // Encoded or generated once, at the first call, as in plain() and marked() below; the tests
    // change copies of these, never the shared vectors.
    static const bytes data = lzma_test::mixed_input(kernel_size, 7);
    return data;
}
const bytes& plain() {
    static const bytes stream = liblzma_stream(kernel(), kernel_properties, false);
    return stream;
}
const bytes& marked() {
    static const bytes stream = liblzma_stream(kernel(), kernel_properties, true);
    return stream;
}
// `stream` is taken by value, so the header is changed in a copy and the data behind it stay as
// they were.
bytes resized(bytes stream, uint64_t size) {
    host::set_uncompressed_size(stream, size);
    return stream;
}
// Keeps the properties byte and the true size, and overwrites just the header at the front, so the
// dictionary size is the one thing that differs from plain().
bytes with_dictionary(uint32_t size) {
    bytes stream = plain();
    const bytes header = host::header_bytes({stream[0], size, kernel_size});
    std::copy(header.begin(), header.end(), stream.begin());
    return stream;
}
// Zeros last: the final symbol is a long match, which a short header cuts.
bytes ends_in_a_match() {
    // 5,000 bytes and 3,000 zeros make 8,000; the header says 7,999, so the size is reached inside
    // the last match and not between two symbols.
    bytes data = lzma_test::mixed_input(5000, 3);
    data.insert(data.end(), 3000, 0);
    return resized(liblzma_stream(data, kernel_properties, false), data.size() - 1);
}
// lc 8 + lp 4, which liblzma cannot decode: our decoder alone must see it.
bytes wide_header_one_short() {
    const bytes data = lzma_test::mixed_input(20000, 5);
    const lzma_test::lzma_file file = lzma_test::lzma_alone_encode(data, {8, 4, 0}, false);
    return with_header(file.properties_byte, 1u << 23, data.size() - 1, file.data);
}

// A message ending in "..." fixes the beginning alone, which leaves out details such as byte
// counts that depend on the encoder's output. The others must match in full.
const damage_case damage_cases[] = {
    {"header_one_byte_short", [] { return resized(plain(), kernel_size - 1); },
     "stream goes on behind the 199,999 bytes its header gives..."},
    {"header_one_byte_short_over_an_end_marker", [] { return resized(marked(), kernel_size - 1); },
     "stream goes on behind the 199,999 bytes its header gives..."},
    {"header_cuts_the_last_match", ends_in_a_match,
     "stream goes on behind the 7,999 bytes its header gives: its last match runs on past them"},
    {"header_one_short_beyond_liblzma", wide_header_one_short, "stream goes on behind the 19,999 bytes its header gives..."},
    {"end_marker_before_the_header_size", [] { return resized(marked(), kernel_size + 1); },
     "stream ends with an end marker after 200,000 of the 200,001 bytes its header gives"},
    {"header_size_of_the_whole_window", [] { return resized(plain(), 0x17A0000); },
     "stream data end too soon: the ..."},
    {"last_byte_cut_off", [] { bytes s = plain(); s.pop_back(); return s; },
     "stream data end too soon: the ..."},
    {"a_byte_behind_the_data", [] { bytes s = plain(); s.push_back(0x5A); return s; },
     "stream goes on behind the 200,000 bytes its header gives: they take ..."},
    {"a_zero_byte_behind_the_data", [] { bytes s = plain(); s.push_back(0); return s; },
     "stream goes on behind the 200,000 bytes its header gives: they take ..."},
    {"dictionary_size_0", [] { return with_dictionary(0); },
     "stream decodes with the loader's decoder but not with liblzma: a data error after ..."},
    {"dictionary_size_4096", [] { return with_dictionary(4096); },
     "stream decodes with the loader's decoder but not with liblzma: a data error after ..."},
    {"a_distance_before_the_first_byte", [] {
         // A match at the very start: nothing to copy from.
         return with_header(byte_of(kernel_properties), 1u << 23, 10, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
     },
     "stream data do not decode: a data error after 0 of the 10 bytes its header gives"},
};

// GoogleTest finds this by the namespace of its argument, so it must stay in the same one as
// damage_case.
void PrintTo(const damage_case& c, std::ostream* out) { *out << c.name; }

class stream_check_damage : public testing::TestWithParam<damage_case> {};

TEST_P(stream_check_damage, is_refused_saying_what_and_where) {
    const std::string message = GetParam().message;
    const std::string refused = refusal_of(GetParam().make());
    // The length is tested first, so that size() - 3 cannot wrap around for a short message.
    if (message.size() > 3 && message.compare(message.size() - 3, 3, "...") == 0) {
        // Searching backwards from position 0 can match at 0 alone, so this asks whether the
        // refusal starts with the text before the dots.
        EXPECT_EQ(refused.rfind(message.substr(0, message.size() - 3), 0), 0u) << refused;
    } else {
        EXPECT_EQ(refused, message);
    }
    EXPECT_EQ(refused.find('\n'), std::string::npos);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(streams, stream_check_damage, testing::ValuesIn(damage_cases),
                         [](const testing::TestParamInfo<damage_case>& info) { return std::string(info.param.name); });

TEST(stream_check, a_compressed_stream_must_decode_back_to_its_kernel) {
    EXPECT_NO_THROW(mkbootimage::check_compressed_stream(plain(), kernel()));
    bytes other = kernel();
    // One flipped bit leaves the length equal, so the contents alone can give the difference away.
    // The index counts from 0, and the message names the same number.
    other[123456] ^= 1;
    try {
        mkbootimage::check_compressed_stream(plain(), other);
        // This records a failure without throwing, so the handler below does not swallow it.
        ADD_FAILURE() << "not refused";
    } catch (const mkbootimage::refusal& refused) {
        EXPECT_STREQ(refused.what(),
                     "the compressed stream does not decode back to the kernel image: they differ from byte 123,456");
    }
}

}  // namespace
}  // namespace image_test
