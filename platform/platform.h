// The platform the loader is built for: facts of the SoC (RAM, the UART, the
// cache line) and the boot firmware's contract (where it loads the boot
// image and enters it). The console, the loader, the image tools and the
// emulated board build on these; this header includes nothing of theirs.
#pragma once

// The cache line size for assembly and the link layout as well.
#define PLATFORM_CACHE_LINE_SIZE 32

#ifndef __ASSEMBLER__

#include <stdint.h>

namespace platform {

// The boot firmware loads the boot image's one segment here and jumps to its
// first byte with its own arguments in a0-a3.
constexpr uint32_t firmware_load_address = 0x80060000u;

// Start of RAM in kseg0; the image build checks the workspace against a RAM
// size from here, the smallest that boards of the family have by default.
constexpr uint32_t ram_base = 0x80000000u;
constexpr uint32_t default_ram_size = 32u << 20;

// UART register block, 16550 layout with registers 4 bytes apart, reached
// through kseg1 (uncached).
constexpr uint32_t uart_physical_base = 0x18020000u;
constexpr uint32_t kseg1_base = 0xA0000000u;
constexpr uint32_t uart_base = kseg1_base | uart_physical_base;
constexpr uint32_t uart_thr_offset = 0x00;  // transmit holding register, 32-bit stores only
constexpr uint32_t uart_lsr_offset = 0x14;  // line status register, 32-bit loads only
constexpr uint32_t lsr_thr_empty = 0x20;    // LSR bit: transmit holding register empty

// Line size of the data and instruction caches; fixed for the family, so
// the loader never reads it from the processor.
constexpr uint32_t cache_line_size = PLATFORM_CACHE_LINE_SIZE;

}  // namespace platform

#endif  // __ASSEMBLER__
