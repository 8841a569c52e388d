// MIPS32 cache operations on one line, by address (Hit types), and the
// operation codes start-up uses from assembly.
#pragma once

#define CACHE_HIT_INVALIDATE_I 0x10
#define CACHE_HIT_WRITEBACK_INV_D 0x15

#ifndef __ASSEMBLER__

#include <stdint.h>

namespace mips_cache {

// Writes the data-cache line holding `address` back if dirty and invalidates it.
inline void hit_writeback_invalidate_d(uint32_t address) {
    asm volatile("cache %0, 0(%1)" : : "i"(CACHE_HIT_WRITEBACK_INV_D), "r"(address) : "memory");
}

// Invalidates the instruction-cache line holding `address`.
inline void hit_invalidate_i(uint32_t address) {
    asm volatile("cache %0, 0(%1)" : : "i"(CACHE_HIT_INVALIDATE_I), "r"(address) : "memory");
}

}  // namespace mips_cache

#endif  // __ASSEMBLER__
