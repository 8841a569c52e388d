// The image tests' own helpers: mkbootimage runs, big-endian fields and
// crafted streams. Scratch directories, whole files and other programs are
// the host library's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/process.h"
#include "host/scratch_directory.h"

namespace image_test {

// Runs the mkbootimage under test.
host::program_result mkbootimage(const std::vector<std::string>& arguments, const host::run_setup& setup = {});

uint32_t big_endian_32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t big_endian_16(const std::vector<uint8_t>& bytes, size_t offset);

// A stream header (properties, dictionary size, 64-bit size, little-endian)
// followed by `body_size` bytes of filler; the image tests carry such
// streams with --stream, the loader never decodes them.
std::vector<uint8_t> crafted_stream(uint8_t properties, uint32_t dictionary_size, uint64_t uncompressed_size,
                                    size_t body_size);

}  // namespace image_test
