#include "image/lzma_stream.h"

#include <lzma.h>

#include <string>

#include "host/stream_header.h"
#include "image/tool_error.h"

namespace mkbootimage {
namespace {

std::string lzma_failure(const char* step, lzma_ret code) {
    return std::string("liblzma failed to ") + step + " (lzma_ret " + std::to_string(static_cast<int>(code)) + ")";
}

}  // namespace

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

    std::vector<uint8_t> stream = host::header_bytes(
        {static_cast<uint8_t>(host::properties_byte(options.properties)), options.dictionary_size, kernel.size()});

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
    return stream;
}

}  // namespace mkbootimage
