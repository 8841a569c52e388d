// The input of the round-trip target and its seeds: six bytes that choose
// liblzma's encoder settings, then the data to compress.
#pragma once

#include <cstddef>
#include <cstdint>

namespace round_trip_input {
constexpr size_t header_size = 6;
constexpr size_t properties_offset = 0;  // modulo 225, lc lowered to 4 - lp where lc + lp > 4
constexpr size_t dictionary_offset = 1;  // 2 bytes little-endian: the dictionary is 4096 + 4 * value
constexpr size_t flags_offset = 3;       // flag bits below
constexpr size_t nice_length_offset = 4;
constexpr size_t copies_offset = 5;      // the data is compressed 1 + value % max_copies times over; value /
                                         // max_copies % max_room: room behind the end marker

constexpr uint8_t end_marker_flag = 0x01;
constexpr uint8_t extreme_flag = 0x02;
constexpr uint32_t preset_shift = 2;  // 3 bits: presets 0 to 7
constexpr uint32_t match_finder_shift = 5;  // 3 bits, modulo the five match finders

constexpr uint32_t widest_context = 4;  // lc + lp that liblzma takes
constexpr uint32_t dictionary_base = 4096;
constexpr uint32_t dictionary_step = 4;
constexpr uint32_t max_copies = 8;
constexpr uint32_t max_room = 32;  // with an end marker, the decoder is given up to this much more room
constexpr uint32_t output_size_limit = 1u << 18;  // the copies are cut here
}  // namespace round_trip_input
