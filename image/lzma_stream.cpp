#include "image/lzma_stream.h"

#include <lzma.h>

#include <string>

#include "image/tool_error.h"
#include "loader/stream.h"

namespace mkbootimage {
namespace {

constexpr uint32_t dictionary_size_offset = 1;
constexpr uint32_t uncompressed_size_offset = 5;

uint64_t read_little_endian(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t count) {
    uint64_t value = 0;
    for (uint32_t i = count; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
}

void append_little_endian(std::vector<uint8_t>& bytes, uint64_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::string lzma_failure(const char* step, lzma_ret code) {
    return std::string("liblzma failed to ") + step + " (lzma_ret " + std::to_string(static_cast<int>(code)) + ")";
}

}  // namespace

stream_header read_header(const std::vector<uint8_t>& stream) {
    stream_header header{};
    header.properties = stream[0];
    header.dictionary_size = static_cast<uint32_t>(read_little_endian(stream, dictionary_size_offset, 4));
    header.uncompressed_size = read_little_endian(stream, uncompressed_size_offset, 8);
    return header;
}

std::vector<uint8_t> compress_kernel(const std::vector<uint8_t>& kernel, const compression_options& options) {
    lzma_options_lzma lzma_options{};
    // The default preset's match finder and nice length; lc, lp, pb and the
    // dictionary are the image's own choices.
    if (lzma_lzma_preset(&lzma_options, LZMA_PRESET_DEFAULT)) throw refusal("liblzma has no default preset");
    lzma_options.lc = options.properties.lc;
    lzma_options.lp = options.properties.lp;
    lzma_options.pb = options.properties.pb;
    lzma_options.dict_size = options.dictionary_size;
    // LZMA1EXT writes no end marker unless asked: the loader stops at the
    // header's size.
    lzma_options.ext_flags = options.end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_set_ext_size(lzma_options, kernel.size());

    const lzma_filter filters[] = {
        {LZMA_FILTER_LZMA1EXT, &lzma_options},
        {LZMA_VLI_UNKNOWN, nullptr},
    };
    lzma_stream encoder = LZMA_STREAM_INIT;
    lzma_ret code = lzma_raw_encoder(&encoder, filters);
    if (code != LZMA_OK) throw refusal(lzma_failure("set up the encoder", code));

    std::vector<uint8_t> stream;
    stream.push_back(static_cast<uint8_t>(properties_byte(options.properties)));
    append_little_endian(stream, options.dictionary_size, 4);
    append_little_endian(stream, kernel.size(), 8);

    // Room for the data as it is plus a little: incompressible input grows
    // slightly, and the buffer grows further if it must.
    size_t written = stream.size();
    stream.resize(written + kernel.size() + kernel.size() / 64 + 4096);
    encoder.next_in = kernel.data();
    encoder.avail_in = kernel.size();
    do {
        if (written == stream.size()) stream.resize(stream.size() * 2);
        encoder.next_out = stream.data() + written;
        encoder.avail_out = stream.size() - written;
        code = lzma_code(&encoder, LZMA_FINISH);
        written = stream.size() - encoder.avail_out;
    } while (code == LZMA_OK);
    lzma_end(&encoder);
    if (code != LZMA_STREAM_END) throw refusal(lzma_failure("compress the kernel image", code));
    stream.resize(written);
    static_assert(stream::header_size == uncompressed_size_offset + 8, "13-byte header");
    return stream;
}

}  // namespace mkbootimage
