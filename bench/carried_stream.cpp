#include "bench/carried_stream.h"

#include <stdexcept>

#include "image/elf_reader.h"

namespace bench {

namespace {

uint32_t little_endian_word(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

carried_stream read_carried_stream(const std::string& loader_elf_path) {
    const elf32::elf_file loader = elf32::read_elf(loader_elf_path);
    const auto start = loader.symbols.find("compressed_stream_start");
    const auto end = loader.symbols.find("compressed_stream_end");
    if (start == loader.symbols.end() || end == loader.symbols.end() || end->second < start->second) {
        throw std::runtime_error(loader_elf_path + ": no compressed_stream_start / compressed_stream_end");
    }
    for (const auto& segment : loader.segments) {
        const uint32_t segment_end = segment.vaddr + static_cast<uint32_t>(segment.bytes.size());
        if (start->second < segment.vaddr || end->second > segment_end) {
            continue;
        }
        carried_stream stream;
        stream.start_address = start->second;
        stream.bytes.assign(segment.bytes.begin() + (start->second - segment.vaddr),
                            segment.bytes.begin() + (end->second - segment.vaddr));
        if (stream.bytes.size() < carried_stream::header_size + 5 || stream.bytes[0] >= 225) {
            throw std::runtime_error(loader_elf_path + ": the carried stream has no valid header");
        }
        const uint32_t properties = stream.bytes[0];
        stream.lc = properties % 9;
        stream.lp = properties / 9 % 5;
        stream.pb = properties / 45;
        stream.dictionary_size = little_endian_word(&stream.bytes[1]);
        stream.output_size = little_endian_word(&stream.bytes[5]);
        return stream;
    }
    throw std::runtime_error(loader_elf_path + ": the carried stream lies outside the loaded segments");
}

}  // namespace bench
