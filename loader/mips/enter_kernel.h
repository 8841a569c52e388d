// The jump into the kernel image: a0-a3 loaded with the boot arguments, the
// stack pointer back at its start-up value, a plain jr (no link, no hazard
// barrier). Nothing comes back.
#pragma once

#include <stdint.h>

namespace mips_cpu {

[[noreturn]] inline void enter_kernel(uint32_t entry, uint32_t stack_pointer, uint32_t a0, uint32_t a1,
                                      uint32_t a2, uint32_t a3) {
    register uint32_t r_a0 asm("$4") = a0;
    register uint32_t r_a1 asm("$5") = a1;
    register uint32_t r_a2 asm("$6") = a2;
    register uint32_t r_a3 asm("$7") = a3;
    // The frame is released in the jump's delay slot, so sp is the start-up
    // value when the kernel's first instruction runs.
    asm volatile(
        ".set push\n\t"
        ".set noreorder\n\t"
        "jr %[entry]\n\t"
        "move $sp, %[sp]\n\t"
        ".set pop"
        :
        : [entry] "r"(entry), [sp] "r"(stack_pointer), "r"(r_a0), "r"(r_a1), "r"(r_a2), "r"(r_a3)
        : "memory");
    __builtin_unreachable();
}

}  // namespace mips_cpu
