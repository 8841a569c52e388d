// Every fixed address and size of the loader, named once.
//
// The loader has no allocator: the kernel window, the raw loader image, the
// globals block, the stack and the decoder workspace lie at addresses fixed
// when the boot image is built. The fixed numbers are constants here; the
// five that move with the compressed stream the image carries are symbols
// that the image's link step defines (image/loader.ld), declared at the end.
#pragma once

// The few numbers that start-up's assembly needs as well.
#define MEMORY_MAP_LOADER_LINK_ADDRESS 0x81800000
#define MEMORY_MAP_CACHE_LINE_SIZE 32
#define MEMORY_MAP_STACK_ENTRY_GAP 16

#ifndef __ASSEMBLER__

#include <stdint.h>

namespace memory_map {

// Where the raw loader image is linked to run, and where start-up copies it.
constexpr uint32_t loader_link_address = MEMORY_MAP_LOADER_LINK_ADDRESS;

// Where the boot firmware loads the boot image, and where the kernel image is
// decoded to and entered.
constexpr uint32_t kernel_load_address = 0x80060000u;

// The kernel image must end below the running loader: 0x17A0000 bytes.
constexpr uint32_t kernel_window_size = loader_link_address - kernel_load_address;

// Start of RAM in kseg0; the image build checks the workspace against a RAM size from here.
constexpr uint32_t ram_base = 0x80000000u;
constexpr uint32_t default_ram_size = 32u << 20;

// UART register block, 16550 layout with registers 4 bytes apart, reached
// through kseg1 (uncached); physical 0x18020000.
constexpr uint32_t uart_base = 0xB8020000u;
constexpr uint32_t uart_thr_offset = 0x00;  // transmit holding register, 32-bit stores only
constexpr uint32_t uart_lsr_offset = 0x14;  // line status register, 32-bit loads only
constexpr uint32_t lsr_thr_empty = 0x20;    // LSR bit: transmit holding register empty

// Line size of both cache passes; fixed, not read from the processor.
constexpr uint32_t cache_line_size = MEMORY_MAP_CACHE_LINE_SIZE;

// Regions behind the raw loader image.
constexpr uint32_t globals_size = 32;       // eight 32-bit words
constexpr uint32_t stack_size = 8 * 1024;
constexpr uint32_t stack_entry_gap = MEMORY_MAP_STACK_ENTRY_GAP;  // sp starts this far below stack_top; never written

// The probability table in the decoder workspace: 1846 fixed cells, then 768
// cells for each of the 1 << (lc + lp) literal coders, 32 bits a cell.
constexpr uint32_t fixed_probability_cells = 1846;
constexpr uint32_t literal_coder_cells = 0x300;
constexpr uint32_t probability_cell_size = 4;

constexpr uint32_t probability_cells(uint32_t lc, uint32_t lp) {
    return fixed_probability_cells + (literal_coder_cells << (lc + lp));
}
constexpr uint32_t workspace_size(uint32_t lc, uint32_t lp) {
    return probability_cell_size * probability_cells(lc, lp);
}

// The link-time layout that follows from a raw loader image of a given size
// whose stream starts at a given offset; the image build uses this for its
// checks and its map, the link step computes the same in image/loader.ld.
struct image_layout {
    uint32_t compressed_stream_start;
    uint32_t compressed_stream_end;
    uint32_t loader_image_end;
    uint32_t globals_end;
    uint32_t stack_top;
};

constexpr image_layout layout_for(uint32_t stream_offset, uint32_t raw_image_size) {
    const uint32_t end = loader_link_address + raw_image_size;
    const uint32_t image_end = (end + cache_line_size - 1) & ~(cache_line_size - 1);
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
