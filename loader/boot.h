// The boot sequence and its two ends: the hand-off and the halt.
#pragma once

#include <stdint.h>

extern "C" {

// The loader's main routine, entered by start-up's jump with the boot
// firmware's a0-a3 as its arguments. Ends in the kernel or in a halt.
[[noreturn]] void boot_kernel(uint32_t boot_a0, uint32_t boot_a1, uint32_t boot_a2, uint32_t boot_a3);

// Writes back and invalidates the data cache and invalidates the
// instruction cache on every 32-byte line from the one holding `start`
// through the one holding start + size - 1 (at least one line). No sync.
void flush_cache_range(uint32_t start, uint32_t size);

// Prints "\nSystem halted!\n" and stops in halt_forever.
[[noreturn]] void halt_system();

}  // extern "C"
