/*
 * Cuts the compressed stream out of the loader's ELF image. Two symbols give its address range, a
 * segment that covers the whole range gives the bytes, and the header at their front gives the
 * decode parameters. Each failed check throws, so a returned stream holds at least a full header.
 */
#include "bench/carried_stream.h"

#include <stdexcept>

#include "host/stream_header.h"
#include "loader/stream.h"

namespace bench {

carried_stream read_carried_stream(const elf32::elf_file& loader, const std::string& loader_elf_path) {
    const auto start = loader.symbols.find("compressed_stream_start");
    const auto end = loader.symbols.find("compressed_stream_end");
    if (start == loader.symbols.end() || end == loader.symbols.end() || end->second < start->second) {
        throw std::runtime_error(loader_elf_path + ": no compressed_stream_start / compressed_stream_end");
    }
    for (const auto& segment : loader.segments) {
        const uint32_t segment_end = segment.vaddr + static_cast<uint32_t>(segment.bytes.size());
        // Both ends must lie in the same segment. The end is exclusive: for a segment of 0x200
        // bytes at 0x80001000, an end of 0x80001200 still fits.
        if (start->second < segment.vaddr || end->second > segment_end) {
            continue;
        }
        carried_stream stream;
        stream.start_address = start->second;
        stream.bytes.assign(segment.bytes.begin() + (start->second - segment.vaddr),
                            segment.bytes.begin() + (end->second - segment.vaddr));
        // The size is tested first because equal start and end symbols give an empty vector, which
        // has no bytes[0].
        if (stream.bytes.size() < carried_stream::header_size || stream.bytes[0] >= stream::properties_limit) {
            throw std::runtime_error(loader_elf_path + ": the carried stream has no valid header");
        }
        const host::stream_header header = host::read_header(stream.bytes);
        const host::lzma_properties properties = host::split_properties_byte(header.properties);
        stream.lc = properties.lc;
        stream.lp = properties.lp;
        stream.pb = properties.pb;
        stream.dictionary_size = header.dictionary_size;
        stream.output_size = static_cast<uint32_t>(header.uncompressed_size);
        return stream;
    }
    throw std::runtime_error(loader_elf_path + ": the carried stream lies outside the loaded segments");
}

}  // namespace bench
