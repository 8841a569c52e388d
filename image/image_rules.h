// The limits that the running loader never tests and the image build alone
// keeps. Each check throws refusal with one line that names the rule and
// the numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "image/lzma_stream.h"
#include "loader/memory_map.h"

namespace mkbootimage {

// A kernel image of 1 to 0x17A0000 bytes, so that its last byte lies below
// the loader's link address.
void check_kernel_size(uint64_t kernel_size);

// A ready stream: at least its header and the range decoder's first five
// bytes, a properties byte below 225, and a true uncompressed size that fits
// the kernel window (not 0, not the all-ones "unknown").
void check_stream(const std::vector<uint8_t>& stream);

// liblzma's encoder takes lc + lp <= 4 only, and ranges of lc, lp and pb.
void check_encodable(const compression_options& options);

// The probability table behind the stack must end inside the board's RAM,
// [ram_base, ram_base + ram_size).
void check_workspace(const memory_map::image_layout& layout, const lzma_properties& properties, uint64_t ram_size);

// Start-up copies loader_link_address .. loader_image_end from the load
// address upward; the two ranges must not overlap.
void check_self_copy(const memory_map::image_layout& layout);

// The same rule before the link, for a stream that could never fit.
void check_stream_fits_window(uint64_t stream_size);

}  // namespace mkbootimage
