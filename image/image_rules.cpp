/*
 * Tests sizes, stream headers, compression options and the linked layout against the memory map
 * and liblzma's limits, and throws at the first rule that is broken. The checks share no state and
 * change nothing, so each can run as soon as its input is known. A broken rule ends in a refusal,
 * except for options outside their ranges, which are a usage_error. Address arithmetic is done in
 * 64 bits, so that a sum past 32 bits cannot wrap and pass as a small one.
 */
#include "image/image_rules.h"

#include <string>

#include "host/number_text.h"
#include "host/stream_header.h"
#include "image/tool_error.h"
#include "loader/stream.h"
#include "platform/platform.h"

namespace mkbootimage {
namespace {

using host::grouped;
using host::hex32;

// 13 + 5 = 18 bytes; with fewer, the range decoder could not take its first symbol.
constexpr uint64_t minimum_stream_size = stream::header_size + range_coder_init_bytes;

// How far a raw loader image may reach, counted from the link address, for
// its copy from the kernel load address to stay below its destination.
constexpr uint64_t self_copy_limit = memory_map::loader_link_address - memory_map::kernel_load_address;

std::string window_holds() {
    return "the kernel window holds " + grouped(memory_map::kernel_window_size);
}

}  // namespace

void check_kernel_size(uint64_t kernel_size) {
    if (kernel_size == 0) throw refusal("kernel image is empty; it must hold at least 1 byte");
    if (kernel_size > memory_map::kernel_window_size) {
        throw refusal("kernel image is " + grouped(kernel_size) + " bytes; " + window_holds());
    }
}

void check_stream(const std::vector<uint8_t>& stream) {
    if (stream.size() < minimum_stream_size) {
        throw refusal("stream is " + grouped(stream.size()) + " bytes; it needs at least " +
                      grouped(minimum_stream_size) + ": the 13-byte header and the range decoder's first 5 bytes");
    }
    // The length test above has to come first, so that the whole header is there to read.
    const host::stream_header header = host::read_header(stream);
    // The largest byte that the three ranges allow is 8 + 9 * 4 + 45 * 4 = 224, hence a limit of
    // 225.
    if (header.properties >= stream::properties_limit) {
        throw refusal("stream properties byte is " + std::to_string(header.properties) + "; it must be below " +
                      std::to_string(stream::properties_limit) + " (lc + 9 lp + 45 pb, lc <= 8, lp <= 4, pb <= 4)");
    }
    // All ones would fail the window test below as well; testing it first reports the real reason
    // instead of a huge byte count.
    if (header.uncompressed_size == unknown_uncompressed_size) {
        throw refusal("stream header's uncompressed size is all ones (unknown); the loader needs the kernel "
                      "image's true size");
    }
    if (header.uncompressed_size == 0) {
        throw refusal("stream header's uncompressed size is 0; the kernel image must hold at least 1 byte");
    }
    if (header.uncompressed_size > memory_map::kernel_window_size) {
        throw refusal("stream header's uncompressed size is " + grouped(header.uncompressed_size) + " bytes; " +
                      window_holds());
    }
}

void check_encodable(const compression_options& options) {
    const lzma_properties& p = options.properties;
    if (p.lc > max_lc || p.lp > max_lp || p.pb > max_pb) {
        throw usage_error("lc is 0 to 8, lp 0 to 4 and pb 0 to 4; got lc " + std::to_string(p.lc) + ", lp " +
                          std::to_string(p.lp) + ", pb " + std::to_string(p.pb));
    }
    // Values that pass the range test can still be too wide together: lc 3 with lp 2 is valid in
    // the format, but its sum of 5 is more than liblzma encodes. A ready stream with these
    // properties passes check_stream.
    if (p.lc + p.lp > max_encoder_lc_plus_lp) {
        throw refusal("lc " + std::to_string(p.lc) + " + lp " + std::to_string(p.lp) + " = " +
                      std::to_string(p.lc + p.lp) +
                      "; liblzma encodes only lc + lp <= 4: compress elsewhere and give the stream with --stream");
    }
    if (options.dictionary_size < min_dictionary_size || options.dictionary_size > max_dictionary_size) {
        throw usage_error("dictionary is " + grouped(options.dictionary_size) + " bytes; liblzma takes " +
                          grouped(min_dictionary_size) + " to " + grouped(max_dictionary_size));
    }
}

void check_workspace(const memory_map::image_layout& layout, const lzma_properties& properties, uint64_t ram_size) {
    // The table starts at stack_top, and its size depends on lc and lp but not on pb. Both ends
    // are exclusive, so a table that ends exactly at ram_end fits.
    const uint64_t workspace_end = uint64_t{layout.stack_top} + memory_map::workspace_size(properties.lc, properties.lp);
    const uint64_t ram_end = uint64_t{platform::ram_base} + ram_size;
    if (workspace_end > ram_end) {
        throw refusal("probability table for lc " + std::to_string(properties.lc) + " + lp " +
                      std::to_string(properties.lp) + " ends at " + hex32(static_cast<uint32_t>(workspace_end)) +
                      ", behind the end of RAM at " + hex32(static_cast<uint32_t>(ram_end)) + " (" +
                      grouped(ram_size) + " bytes from " + hex32(platform::ram_base) +
                      "); give a larger --ram-size or --no-check");
    }
}

void check_self_copy(const memory_map::image_layout& layout) {
    const uint64_t span = uint64_t{layout.loader_image_end} - memory_map::loader_link_address;
    // A span equal to the limit passes, because the source then ends where the destination begins.
    // Were loader_image_end below the link address, the unsigned difference would wrap to a huge
    // span and be refused here too.
    if (span > self_copy_limit) {
        throw refusal("raw loader image spans " + grouped(span) + " bytes up to loader_image_end; copied up from " +
                      hex32(memory_map::kernel_load_address) + " it would overlap its destination at " +
                      hex32(memory_map::loader_link_address) + ", which allows " + grouped(self_copy_limit));
    }
}

// Passing is necessary but not sufficient: the image also holds the loader's code, so a stream
// just under the limit can pass here and still fail check_self_copy once the layout is known.
void check_stream_fits_window(uint64_t stream_size) {
    if (stream_size > self_copy_limit) {
        throw refusal("stream is " + grouped(stream_size) + " bytes; the raw loader image around it would overlap "
                      "its self-copy, which allows " + grouped(self_copy_limit));
    }
}

}  // namespace mkbootimage
