#include "image/stream_check.h"

#include <lzma.h>

#include <algorithm>
#include <string>

#include "host/number_text.h"
#include "host/stream_header.h"
#include "image/lzma_stream.h"
#include "image/tool_error.h"
#include "loader/lzma_decoder.h"
#include "loader/stream.h"

namespace mkbootimage {
namespace {

using host::grouped;

// A range below this takes one more input byte before the next bit.
constexpr uint32_t range_normalised = 1u << 24;

// Behind a stream cut short, enough zero bytes for the decoder to show that
// it wanted more input rather than met a data error.
constexpr uint32_t probe_padding = 4096;

struct stream_view {
    const uint8_t* data;    // behind the header
    uint32_t data_size;
    uint32_t size;          // the header's uncompressed size
    host::lzma_properties properties;
    uint32_t dictionary_size;
};

struct decode_run {
    lzma::decode_result result;
    lzma::decode_end end;   // when result is decode_ok
};

decode_run decode(const stream_view& s, const uint8_t* data, uint32_t data_size, std::vector<uint8_t>& output,
                  uint32_t room) {
    std::vector<uint32_t> table(lzma::probability_cells(s.properties.lc, s.properties.lp));
    decode_run run{};
    run.result = lzma::decode(data, data_size, output.data(), room, s.properties.lc, s.properties.lp,
                              s.properties.pb, table.data());
    if (run.result == lzma::decode_ok) run.end = lzma::last_decode_end();
    return run;
}

// The encoder's closing bytes leave the code at 0 with every input byte
// read. Where a normalisation is still due, the decoder has not read its
// byte: exactly one byte is left, and shifted in it would leave the code 0.
bool ends_here(const stream_view& s, const lzma::decode_end& end) {
    if (end.code != 0) return false;
    if (end.input_used == s.data_size) return true;
    return end.range < range_normalised && end.input_used + 1 == s.data_size && s.data[end.input_used] == 0;
}

// How many bytes a failing decode wrote: the bytes it leaves alone keep
// whatever was there, so two runs over different fillings differ exactly
// from there on.
// `zeros` is what the failing decode left in an output of zeros.
uint32_t bytes_written_before_failure(const stream_view& s, const uint8_t* data, uint32_t data_size,
                                      const std::vector<uint8_t>& zeros) {
    std::vector<uint8_t> ones(s.size, 0xFF);
    decode(s, data, data_size, ones, s.size);
    const auto differ = std::mismatch(zeros.begin(), zeros.end(), ones.begin(), ones.end());
    return static_cast<uint32_t>(differ.first - zeros.begin());
}

[[noreturn]] void refuse(const std::string& what) { throw refusal("stream " + what); }

std::string of_size(uint32_t decoded, uint32_t size) {
    return grouped(decoded) + " of the " + grouped(size) + " bytes its header gives";
}

// `output` is what the failed decode of the stream left in an output of zeros.
[[noreturn]] void refuse_failure(const stream_view& s, std::vector<uint8_t>& output) {
    const uint32_t written = bytes_written_before_failure(s, s.data, s.data_size, output);
    // The same data with zeros behind them: a decoder that then gets further
    // had run out of input; one that stops at the same place met bad data.
    std::vector<uint8_t> padded(s.data, s.data + s.data_size);
    padded.resize(padded.size() + probe_padding, 0);
    const uint32_t padded_size = static_cast<uint32_t>(padded.size());
    std::fill(output.begin(), output.end(), 0x00);
    const decode_run again = decode(s, padded.data(), padded_size, output, s.size);
    const bool ran_out = again.result == lzma::decode_ok ||
                         bytes_written_before_failure(s, padded.data(), padded_size, output) > written;
    if (ran_out) {
        refuse("data end too soon: the " + grouped(s.data_size) + " bytes behind the header run out after " +
               of_size(written, s.size));
    }
    refuse("data do not decode: a data error after " + of_size(written, s.size));
}

std::string lzma_reason(lzma_ret code) {
    switch (code) {
    case LZMA_OK:
    case LZMA_BUF_ERROR: return "the data end too soon";
    case LZMA_DATA_ERROR: return "a data error";
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR: return "not enough memory";
    case LZMA_OPTIONS_ERROR: return "options it does not support";
    case LZMA_FORMAT_ERROR: return "not an .lzma stream";
    default: return "lzma_ret " + std::to_string(static_cast<int>(code));
    }
}

// liblzma's .lzma decoder over the whole stream, header included.
void check_with_liblzma(const std::vector<uint8_t>& stream, const stream_view& s,
                        const std::vector<uint8_t>& ours) {
    if (s.properties.lc + s.properties.lp > max_encoder_lc_plus_lp) return;  // beyond liblzma
    lzma_stream decoder = LZMA_STREAM_INIT;
    lzma_ret code = lzma_alone_decoder(&decoder, UINT64_MAX);
    std::vector<uint8_t> output(size_t{s.size} + 1);
    if (code == LZMA_OK) {
        decoder.next_in = stream.data();
        decoder.avail_in = stream.size();
        decoder.next_out = output.data();
        decoder.avail_out = output.size();
        code = lzma_code(&decoder, LZMA_FINISH);
    }
    const uint64_t produced = decoder.total_out;
    lzma_end(&decoder);
    if (code != LZMA_STREAM_END || produced != s.size) {
        refuse("decodes with the loader's decoder but not with liblzma: " + lzma_reason(code) + " after " +
               of_size(static_cast<uint32_t>(std::min<uint64_t>(produced, s.size)), s.size) +
               " (the header's dictionary size is " + grouped(s.dictionary_size) + " bytes)");
    }
    const auto differ = std::mismatch(ours.begin(), ours.end(), output.begin());
    if (differ.first != ours.end()) {
        refuse("decodes differently with liblzma and the loader's decoder, from byte " +
               grouped(static_cast<uint64_t>(differ.first - ours.begin())) + " of " + grouped(s.size));
    }
}

}  // namespace

std::vector<uint8_t> check_stream_decodes(const std::vector<uint8_t>& stream) {
    const host::stream_header header = host::read_header(stream);
    stream_view s{};
    s.data = stream.data() + stream::header_size;
    s.data_size = static_cast<uint32_t>(stream.size() - stream::header_size);
    s.size = static_cast<uint32_t>(header.uncompressed_size);
    s.properties = host::split_properties_byte(header.properties);
    s.dictionary_size = header.dictionary_size;

    // One byte of room beyond the size: for an end marker that follows it,
    // and to see whether the last match runs on past it.
    std::vector<uint8_t> output(size_t{s.size} + 1);
    const decode_run run = decode(s, s.data, s.data_size, output, s.size);
    if (run.result != lzma::decode_ok) refuse_failure(s, output);
    if (run.end.output_used < s.size) {
        refuse("ends with an end marker after " + of_size(run.end.output_used, s.size));
    }
    const decode_run beyond = decode(s, s.data, s.data_size, output, s.size + 1);
    if (ends_here(s, run.end)) {
        // The decoder cuts a match at the output size without a word. One
        // more byte of room that brings one more byte and leaves the range
        // decoder where it was (every symbol takes at least one decision)
        // means the last match goes on past the header's size.
        if (beyond.result == lzma::decode_ok && beyond.end.output_used == s.size + 1 &&
            beyond.end.input_used == run.end.input_used && beyond.end.range == run.end.range &&
            beyond.end.code == run.end.code) {
            refuse("goes on behind the " + grouped(s.size) + " bytes its header gives: its last match runs on past them");
        }
    } else if (beyond.result != lzma::decode_ok || beyond.end.output_used != s.size || !ends_here(s, beyond.end)) {
        refuse("goes on behind the " + grouped(s.size) + " bytes its header gives: they take " +
               grouped(run.end.input_used) + " of the " + grouped(s.data_size) +
               " bytes behind the header, and what follows is not an end marker");
    }
    output.resize(s.size);
    check_with_liblzma(stream, s, output);
    return output;
}

void check_compressed_stream(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& kernel) {
    const std::vector<uint8_t> decoded = check_stream_decodes(stream);
    const auto differ = std::mismatch(decoded.begin(), decoded.end(), kernel.begin(), kernel.end());
    if (differ.first != decoded.end() || differ.second != kernel.end()) {
        throw refusal("the compressed stream does not decode back to the kernel image: they differ from byte " +
                      grouped(static_cast<uint64_t>(differ.first - decoded.begin())));
    }
}

}  // namespace mkbootimage
