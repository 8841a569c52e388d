// The compressed stream that the boot image carries: the 13-byte .lzma
// header (properties byte, little-endian dictionary size and uncompressed
// size) and the range-coded data behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/stream_header.h"

namespace mkbootimage {

using host::lzma_properties;

constexpr uint32_t max_lc = 8;
constexpr uint32_t max_lp = 4;
constexpr uint32_t max_pb = 4;

// The widest literal coder that liblzma's encoder takes.
constexpr uint32_t max_encoder_lc_plus_lp = 4;

// The range decoder takes this many bytes before its first symbol.
constexpr uint32_t range_coder_init_bytes = 5;

// The header's all-ones size: "not recorded, an end marker ends the data".
constexpr uint64_t unknown_uncompressed_size = ~uint64_t{0};

constexpr uint32_t default_dictionary_size = 8u << 20;
// The dictionary sizes that liblzma's LZMA1 encoder takes.
constexpr uint32_t min_dictionary_size = 4096;
constexpr uint32_t max_dictionary_size = (1u << 30) + (1u << 29);

struct compression_options {
    lzma_properties properties;
    uint32_t dictionary_size = default_dictionary_size;
    bool end_marker = false;  // by default the header's true size alone ends the data
};

// Compresses `kernel` into one stream with its header, which records the
// kernel's true size. lc + lp must be at most 4 and the dictionary within
// liblzma's limits; throws refusal if liblzma fails.
std::vector<uint8_t> compress_kernel(const std::vector<uint8_t>& kernel, const compression_options& options);

}  // namespace mkbootimage
