// The image tests' own helpers: big-endian fields and crafted streams.
// Scratch directories, whole files and other programs are the host
// library's; mkbootimage runs are tests/support's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/process.h"
#include "host/scratch_directory.h"
#include "tests/support/mkbootimage_runner.h"

namespace image_test {

using test_support::mkbootimage;

uint32_t big_endian_32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t big_endian_16(const std::vector<uint8_t>& bytes, size_t offset);

// A stream header (properties, dictionary size, 64-bit size, little-endian)
// followed by `body_size` bytes of filler; the image tests carry such
// streams with --stream, the loader never decodes them.
std::vector<uint8_t> crafted_stream(uint8_t properties, uint32_t dictionary_size, uint64_t uncompressed_size,
                                    size_t body_size);

}  // namespace image_test
