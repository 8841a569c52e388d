// Differential libFuzzer target: the decoder core against liblzma's .lzma
// decoder (lzma_alone_decoder), built with the address and undefined-
// behaviour sanitizers. An input is a .lzma file (lzma_file_input.h). Its
// header is folded into what both decoders take: the properties byte modulo
// 225 with lc lowered to 4 - lp where lc + lp > 4, the size modulo 256 KiB;
// liblzma gets the file with the folded header, the decoder the same lc, lp,
// pb, size and data.
//
// Where the two part ways, the difference must be one of these; anything
// else traps. Each was met by experiment and by this target.
//
//  1. liblzma refuses a first data byte other than 0, before it writes
//     anything; the decoder shifts that byte out unseen.
//  2. liblzma refuses a distance beyond the header's dictionary size (taken
//     as 4096 below that, and rounded up to a multiple of 16: 4097 takes a
//     distance of 4112, not 4113); the decoder takes its whole output as
//     the dictionary and reads no dictionary size. A smaller dictionary
//     only ever cuts liblzma's output short, with a data error. The .lzma
//     reader takes every value of the field, 0 and 0xFFFFFFFF as well;
//     only format detection (lzma_auto_decoder, not used here) refuses
//     some, such as 0x1001 and 0xFFFFFFFE.
//  3. The decoder accepts an end marker before the header's size: it stops
//     there with ok. liblzma stops after the same bytes with a data error,
//     and given the file with that shorter size in its header, decodes the
//     same bytes with success, or with a data error when the range coder
//     behind the marker has not come to zero (which the decoder does not
//     test).
//  4. The decoder stops when the size is written and reads nothing more;
//     liblzma goes on and refuses what follows: a match that runs past the
//     size (the decoder cuts it), or a range coder that has not come to
//     zero there and is not followed by an end marker (the decoder does not
//     look; input behind the end is ignored). In these, liblzma has written
//     the same full size before it refuses.
//
// So liblzma is run on a canonical file, with a first data byte of 0 and a
// dictionary of the output size, which takes away differences 1 and 2; on
// the file as it came, only to show that these are all that it changes; and
// for difference 3 on the canonical file with the shorter size. Against the
// canonical run, in every case:
//  - every byte that both have written is the same;
//  - liblzma succeeds: the decoder succeeds with the full size;
//  - both fail: both have written the same number of bytes;
//  - only the decoder succeeds: difference 3 or 4, as above.
// liblzma never accepts what the decoder refuses: the decoder's refusal of
// input that ends where one more byte would be read is liblzma's as well.
//
// The decoder is run twice, over output filled with 0x00 and with 0xFF: a
// byte is written where both runs agree, so the count written is known
// though the decoder does not report it. Output and table lie at the end of
// blocks allocated once, as in the plain decoder fuzzer.

#include <lzma.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "loader/lzma_decoder.h"
#include "tests/decoder/fuzz/lzma_file_input.h"
#include "tests/decoder/fuzz/tail_block.h"

namespace {

using namespace lzma_file_input;

// liblzma reads a dictionary size below this as this.
constexpr uint32_t liblzma_dictionary_min = 4096;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "differential_fuzzer: %s\n", what);
    __builtin_trap();
}

struct outcome {
    bool ok;
    uint32_t written;
};

// How often each case came up, printed at exit.
struct tally {
    unsigned long both_ok = 0, both_fail = 0, early_end_marker = 0, early_end_marker_code = 0, refused_past_size = 0;
    unsigned long first_byte = 0, dictionary = 0;
    ~tally() {
        std::fprintf(stderr,
                     "differential_fuzzer: both ok %lu, both fail %lu; the decoder only: end marker before the size %lu "
                     "(liblzma takes it at that size %lu), liblzma refuses past the size %lu; "
                     "liblzma's own refusals: first byte %lu, dictionary %lu\n",
                     both_ok, both_fail, early_end_marker + early_end_marker_code, early_end_marker, refused_past_size,
                     first_byte, dictionary);
    }
};
tally counts;

outcome liblzma_decode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out) {
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK) {
        fail("liblzma's decoder did not start");
    }
    stream.next_in = file.data();
    stream.avail_in = file.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret ret;
    do {
        ret = lzma_code(&stream, LZMA_FINISH);
    } while (ret == LZMA_OK);
    const outcome result{ret == LZMA_STREAM_END, static_cast<uint32_t>(out.size() - stream.avail_out)};
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END && ret != LZMA_DATA_ERROR && ret != LZMA_BUF_ERROR) {
        fail("liblzma failed for a cause other than the data");
    }
    return result;
}

bool same_bytes(const uint8_t* a, const uint8_t* b, uint32_t count) { return count == 0 || std::memcmp(a, b, count) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz_memory::tail_block<uint8_t> zero_filled(output_size_limit);
    static fuzz_memory::tail_block<uint8_t> one_filled(output_size_limit);
    static fuzz_memory::tail_block<uint32_t> tables(lzma::probability_cells(widest_context, 0));
    static std::vector<uint8_t> canonical_output, as_is_output;
    if (size < header_size) {
        return 0;
    }
    const uint32_t properties = data[0] % properties_count;
    const uint32_t lp = (properties / 9) % 5;
    const uint32_t lc = std::min(properties % 9, widest_context - lp);
    const uint32_t pb = properties / 45;
    const uint32_t output_size = static_cast<uint32_t>(read_le(data + size_offset, 8) % output_size_limit);
    const uint32_t dictionary = static_cast<uint32_t>(read_le(data + dictionary_offset, 4));
    const size_t input_size = size - header_size;

    // A dictionary of at least the output size cannot limit a distance;
    // liblzma would allocate it whole, up to 4 GiB. Such a field is given to
    // liblzma as the output size (4096 at least).
    const uint32_t unlimiting = std::max(output_size, liblzma_dictionary_min);
    const bool dictionary_limits = std::max(dictionary, liblzma_dictionary_min) < output_size;
    const bool first_byte_set = input_size > 0 && data[header_size] != 0;
    std::vector<uint8_t> as_is(data, data + size);
    as_is[0] = static_cast<uint8_t>(lc + 9 * lp + 45 * pb);
    write_le(&as_is[size_offset], 8, output_size);
    if (!dictionary_limits) {
        write_le(&as_is[dictionary_offset], 4, unlimiting);
    }
    std::vector<uint8_t> canonical = as_is;
    write_le(&canonical[dictionary_offset], 4, unlimiting);
    if (input_size > 0) {
        canonical[header_size] = 0;
    }

    // The decoder, on an input block of exactly the data's size.
    const std::vector<uint8_t> input(data + header_size, data + size);
    uint8_t* const zeros = zero_filled.take(output_size);
    uint8_t* const ones = one_filled.take(output_size);
    std::memset(zeros, 0x00, output_size);
    std::memset(ones, 0xFF, output_size);
    uint32_t* const table = tables.take(lzma::probability_cells(lc, lp));
    const lzma::decode_result result =
        lzma::decode(input.data(), static_cast<uint32_t>(input_size), zeros, output_size, lc, lp, pb, table);
    if (lzma::decode(input.data(), static_cast<uint32_t>(input_size), ones, output_size, lc, lp, pb, table) !=
        result) {
        fail("the decoder gave two results for one input");
    }
    tables.give_back();
    if (result != lzma::decode_ok && result != lzma::data_error) {
        fail("the decoder returned neither ok nor a data error");
    }
    const bool ok = result == lzma::decode_ok;
    uint32_t written = 0;
    while (written < output_size && zeros[written] == ones[written]) {
        ++written;
    }

    canonical_output.assign(output_size + 1, 0);
    const outcome reference = liblzma_decode(canonical, canonical_output);
    if (reference.written > output_size) {
        fail("liblzma wrote more than the header's size");
    }

    // The file as it came differs from the canonical one only as 1 and 2 say.
    if (first_byte_set || dictionary_limits) {
        as_is_output.assign(output_size + 1, 0);
        const outcome plain = liblzma_decode(as_is, as_is_output);
        if (first_byte_set) {
            if (plain.ok || plain.written != 0) {
                fail("liblzma took a first data byte other than 0");
            }
            ++counts.first_byte;
        } else {
            if (plain.written > reference.written ||
                !same_bytes(as_is_output.data(), canonical_output.data(), plain.written) ||
                (plain.ok && !(reference.ok && plain.written == reference.written))) {
                fail("a small dictionary did more than cut liblzma's output short");
            }
            if (!plain.ok && reference.ok) {
                ++counts.dictionary;
            }
        }
    }

    if (!same_bytes(zeros, canonical_output.data(), std::min(written, reference.written))) {
        fail("the decoder and liblzma wrote different bytes");
    }
    if (reference.ok) {
        if (!ok || written != output_size || reference.written != output_size) {
            fail("liblzma decoded the file, the decoder did not decode it to its size");
        }
        ++counts.both_ok;
    } else if (!ok) {
        if (written != reference.written) {
            fail("both failed, after different numbers of bytes");
        }
        ++counts.both_fail;
    } else if (written < output_size) {
        // 3: an end marker before the size. liblzma stops at the same byte;
        // with that size in the header it takes the file, unless the marker
        // is not followed by a range code of 0.
        if (reference.written != written) {
            fail("the decoder stopped before the size, liblzma did not stop there");
        }
        std::vector<uint8_t> shorter = canonical;
        write_le(&shorter[size_offset], 8, written);
        std::vector<uint8_t> shorter_output(written + 1, 0);
        const outcome at_marker = liblzma_decode(shorter, shorter_output);
        if (at_marker.written != written || !same_bytes(zeros, shorter_output.data(), written)) {
            fail("the decoder stopped before the size, liblzma with that size decoded other bytes");
        }
        ++(at_marker.ok ? counts.early_end_marker : counts.early_end_marker_code);
    } else {
        // 4: liblzma refuses only what lies past the size.
        if (reference.written != output_size) {
            fail("the decoder decoded the file, liblzma refused it before the size");
        }
        ++counts.refused_past_size;
    }
    zero_filled.give_back();
    one_filled.give_back();
    return 0;
}
