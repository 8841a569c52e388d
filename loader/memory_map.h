// The loader's own layout: every fixed address and size of its memory, named once.
//
// The loader has no allocator: the kernel window, the raw loader image, the
// globals block, the stack and the decoder workspace lie at addresses fixed
// when the boot image is built. The fixed numbers are constants here; the
// five that move with the compressed stream the image carries are symbols
// that the image's link step defines (image/loader.ld.in), declared at the
// end. The SoC and the firmware's numbers come from platform/platform.h,
// the probability table's size from the decoder.
#pragma once

#include "platform/platform.h"

// The few numbers that start-up's assembly and the link layout need as well.
#define MEMORY_MAP_LOADER_LINK_ADDRESS 0x81800000
#define MEMORY_MAP_GLOBALS_SIZE 32  // eight 32-bit words
#define MEMORY_MAP_STACK_SIZE (8 * 1024)
#define MEMORY_MAP_STACK_ENTRY_GAP 16

#ifndef __ASSEMBLER__

#include <stdint.h>

#include "loader/lzma_decoder.h"

namespace memory_map {

// Where the raw loader image is linked to run, and where start-up copies it.
constexpr uint32_t loader_link_address = MEMORY_MAP_LOADER_LINK_ADDRESS;

// The kernel image is decoded over the loaded boot image and entered where
// the firmware entered the loader.
constexpr uint32_t kernel_load_address = platform::firmware_load_address;

// The kernel image must end below the running loader: 0x17A0000 bytes.
constexpr uint32_t kernel_window_size = loader_link_address - kernel_load_address;

// Regions behind the raw loader image.
constexpr uint32_t globals_size = MEMORY_MAP_GLOBALS_SIZE;
constexpr uint32_t stack_size = MEMORY_MAP_STACK_SIZE;
constexpr uint32_t stack_entry_gap = MEMORY_MAP_STACK_ENTRY_GAP;  // sp starts this far below stack_top; never written

// The decoder workspace at stack_top holds the probability table alone.
constexpr uint32_t workspace_size(uint32_t lc, uint32_t lp) { return lzma::probability_table_size(lc, lp); }

// The link-time layout that follows from a raw loader image of a given size
// whose stream starts at a given offset; the image build uses this for its
// checks and its map, the link step computes the same in image/loader.ld.in.
struct image_layout {
    uint32_t compressed_stream_start;
    uint32_t compressed_stream_end;
    uint32_t loader_image_end;
    uint32_t globals_end;
    uint32_t stack_top;
};

constexpr image_layout layout_for(uint32_t stream_offset, uint32_t raw_image_size) {
    const uint32_t end = loader_link_address + raw_image_size;
    const uint32_t image_end = (end + platform::cache_line_size - 1) & ~(platform::cache_line_size - 1);
    return {loader_link_address + stream_offset, end, image_end, image_end + globals_size,
            image_end + globals_size + stack_size};
}

}  // namespace memory_map

// Defined by the link step for the one stream that the image carries; their
// addresses are the constants. Only target code refers to them.
extern "C" {
extern const uint8_t compressed_stream_start[];
extern const uint8_t compressed_stream_end[];
extern uint8_t loader_image_end[];
extern uint8_t globals_end[];
extern uint8_t stack_top[];
}

#endif  // __ASSEMBLER__
