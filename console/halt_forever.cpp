// The loop in which every halt ends. Interrupts are already off, so only a
// reset leaves it. Written as one branch to itself, with its delay slot, so
// that the loop's shape does not depend on the compiler.
#include "console/console.h"

extern "C" void halt_forever() {
    asm volatile(
        ".set push\n\t"
        ".set noreorder\n"
        "1:\tb 1b\n\t"
        "nop\n\t"
        ".set pop");
    __builtin_unreachable();
}
