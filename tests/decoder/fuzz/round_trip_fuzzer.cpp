// Round-trip libFuzzer target: data compressed by liblzma's raw LZMA1
// encoder, with lc, lp, pb, dictionary size, preset, match finder and nice
// length from the input (round_trip_input.h), and with or without an end
// marker, decodes with the decoder core to the same bytes, with ok. The
// data may be taken several times over, for long matches and repeats and
// distances beyond the dictionary. With an end marker the decoder is given
// more room than the data needs: the marker ends it with ok and the room
// stays untouched. Built with the address and undefined-behaviour
// sanitizers; output and table lie at the end of blocks allocated once, as
// in the plain decoder fuzzer.

#include <lzma.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "loader/lzma_decoder.h"
#include "tests/decoder/fuzz/round_trip_input.h"
#include "tests/decoder/fuzz/tail_block.h"

namespace {

using namespace round_trip_input;

constexpr uint8_t untouched = 0xA5;

constexpr lzma_match_finder match_finders[] = {LZMA_MF_HC3, LZMA_MF_HC4, LZMA_MF_BT2, LZMA_MF_BT3, LZMA_MF_BT4};
constexpr uint32_t nice_length_min = 4;  // the most that a match finder needs (hc4, bt4)
constexpr uint32_t nice_length_max = 273;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "round_trip_fuzzer: %s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz_memory::tail_block<uint8_t> outputs(output_size_limit + max_room);
    static fuzz_memory::tail_block<uint32_t> tables(lzma::probability_cells(widest_context, 0));
    if (size < header_size) {
        return 0;
    }
    const uint32_t properties = data[properties_offset] % 225;
    const uint32_t lp = (properties / 9) % 5;
    const uint32_t lc = std::min(properties % 9, widest_context - lp);
    const uint32_t pb = properties / 45;
    const uint8_t flags = data[flags_offset];
    const bool end_marker = flags & end_marker_flag;
    const uint32_t copies = 1 + data[copies_offset] % max_copies;
    const uint32_t room = end_marker ? data[copies_offset] / max_copies % max_room : 0;

    std::vector<uint8_t> plain;
    for (uint32_t i = 0; i < copies; ++i) {
        plain.insert(plain.end(), data + header_size, data + size);
    }
    plain.resize(std::min<size_t>(plain.size(), output_size_limit));

    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, ((flags >> preset_shift) & 7) | (flags & extreme_flag ? LZMA_PRESET_EXTREME : 0))) {
        fail("liblzma refused a preset");
    }
    options.lc = lc;
    options.lp = lp;
    options.pb = pb;
    options.dict_size = dictionary_base + dictionary_step * (data[dictionary_offset] | data[dictionary_offset + 1] << 8);
    options.mf = match_finders[(flags >> match_finder_shift) % (sizeof match_finders / sizeof match_finders[0])];
    options.nice_len = nice_length_min + data[nice_length_offset] % (nice_length_max - nice_length_min + 1);
    // LZMA1EXT without its end-marker flag writes none; plain LZMA1 always does.
    options.ext_flags = 0;
    options.ext_size_low = static_cast<uint32_t>(plain.size());
    options.ext_size_high = 0;
    const lzma_filter filters[] = {{end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                                   {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<uint8_t> stream(plain.size() + plain.size() / 2 + 4096);
    size_t stream_size = 0;
    if (lzma_raw_buffer_encode(filters, nullptr, plain.data(), plain.size(), stream.data(), &stream_size,
                               stream.size()) != LZMA_OK) {
        fail("liblzma's encoder failed");
    }
    stream.resize(stream_size);

    const uint32_t output_size = static_cast<uint32_t>(plain.size()) + room;
    uint8_t* const output = outputs.take(output_size);
    std::memset(output, untouched, output_size);
    uint32_t* const table = tables.take(lzma::probability_cells(lc, lp));
    const lzma::decode_result result =
        lzma::decode(stream.data(), static_cast<uint32_t>(stream.size()), output, output_size, lc, lp, pb, table);
    if (result != lzma::decode_ok) {
        fail("the decoder refused liblzma's stream");
    }
    if (!std::equal(plain.begin(), plain.end(), output)) {
        fail("the decoder's output differs from the data");
    }
    if (!std::all_of(output + plain.size(), output + output_size, [](uint8_t b) { return b == untouched; })) {
        fail("the decoder wrote behind the end marker");
    }
    tables.give_back();
    outputs.give_back();
    return 0;
}
