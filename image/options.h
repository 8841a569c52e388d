// mkbootimage's command line.
#pragma once

#include <cstdint>
#include <string>

#include "image/lzma_stream.h"
#include "platform/platform.h"

namespace mkbootimage {

struct options {
    std::string input;   // the kernel image, or with ready_stream the stream
    std::string output;  // the boot image
    bool ready_stream = false;
    compression_options compression;
    std::string loader_elf_path;  // empty: not written
    std::string raw_image_path;   // empty: not written
    bool print_map = false;
    bool check = true;            // --no-check clears it
    uint64_t ram_size = platform::default_ram_size;
    bool help = false;
};

// Throws usage_error for an unknown option, a missing or malformed value,
// compression choices given with --stream, or a wrong number of files.
options parse_options(int argc, char** argv);

extern const char usage_line[];
extern const char help_text[];

}  // namespace mkbootimage
