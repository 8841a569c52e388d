/*
 * startup: the boot image's first instruction. The boot firmware jumps here
 * at the load address (0x80060000) with its arguments in a0-a3, which stay
 * untouched for boot_kernel. No stack, no calls, no output.
 *
 * Until the final jump this code runs wherever it was loaded, so it uses
 * only relative branches and takes the copy's source from its own run
 * address. Registers: t0-t9 as scratch, ra for the self-location, sp last.
 */
#include "loader/memory_map.h"
#include "loader/mips/cache_ops.h"

#define CP0_COUNT    $9
#define CP0_COMPARE  $11
#define CP0_STATUS   $12
#define CP0_CAUSE    $13
#define CP0_CONFIG   $16
#define CP0_WATCHLO  $18
#define CP0_WATCHHI  $19

#define STATUS_CU0_AND_LOW_BITS 0x1000001F  /* CU0, then KSU, ERL, EXL, IE */
#define STATUS_LOW_BITS         0x1F        /* KSU, ERL, EXL, IE */
#define CONFIG_K0_MASK          0x7
#define CONFIG_K0_CACHED        3           /* cacheable, write-back */
#define COPY_TURN_BYTES         32          /* eight words; the image end is a multiple of 32 */

    .set noreorder
    .set noat
    .section .startup, "ax"
    .globl startup
    .type startup, @function
startup:
    /* Coprocessor 0 into a known state: no watchpoints, no pending cause. */
    mtc0    $zero, CP0_WATCHLO
    mtc0    $zero, CP0_WATCHHI
    mtc0    $zero, CP0_CAUSE

    /* Kernel mode, normal level, interrupts off; CU0 on; the rest as found. */
    mfc0    $t0, CP0_STATUS
    lui     $t1, %hi(STATUS_CU0_AND_LOW_BITS)
    ori     $t1, $t1, %lo(STATUS_CU0_AND_LOW_BITS)
    or      $t0, $t0, $t1
    xori    $t0, $t0, STATUS_LOW_BITS
    mtc0    $t0, CP0_STATUS
    ehb

    /* kseg0 cacheable, write-back. */
    mfc0    $t0, CP0_CONFIG
    li      $t1, ~CONFIG_K0_MASK
    and     $t0, $t0, $t1
    ori     $t0, $t0, CONFIG_K0_CACHED
    mtc0    $t0, CP0_CONFIG
    nop

    /* Timer cleared; writing Compare also drops a pending timer interrupt. */
    mtc0    $zero, CP0_COUNT
    mtc0    $zero, CP0_COMPARE
    ehb

    /* Where are we? ra := run address of self_location; t3 := run - link. */
    lui     $t2, %hi(self_location)
    addiu   $t2, $t2, %lo(self_location)
    bal     self_location
    nop
self_location:
    subu    $t3, $ra, $t2
    beq     $t3, $zero, zero_globals    /* at the link address: nothing to move */
    nop

    /* Copy the image and its tail upward to the link address, eight words
       a turn: the copy runs from the link address to loader_image_end,
       both multiples of 32, so exactly the same words move as one at a
       time. Each turn's words are read before they are written, four by
       four; t3 is free once the source is formed. */
    lui     $t4, %hi(MEMORY_MAP_LOADER_LINK_ADDRESS)      /* destination */
    addu    $t5, $t4, $t3                                  /* source: our run address */
    lui     $t6, %hi(loader_image_end)
    addiu   $t6, $t6, %lo(loader_image_end)
copy_eight_words:
    lw      $t0, 0($t5)
    lw      $t1, 4($t5)
    lw      $t2, 8($t5)
    lw      $t3, 12($t5)
    sw      $t0, 0($t4)
    sw      $t1, 4($t4)
    sw      $t2, 8($t4)
    sw      $t3, 12($t4)
    lw      $t0, 16($t5)
    lw      $t1, 20($t5)
    lw      $t2, 24($t5)
    lw      $t3, 28($t5)
    addiu   $t5, $t5, COPY_TURN_BYTES
    sw      $t0, 16($t4)
    sw      $t1, 20($t4)
    sw      $t2, 24($t4)
    addiu   $t4, $t4, COPY_TURN_BYTES
    slt     $t8, $t4, $t6
    bne     $t8, $zero, copy_eight_words
    sw      $t3, -4($t4)                                   /* the turn's last word, at old t4 + 28 */

    /* Write the copy back and drop it from both caches, line by line, so
       instruction fetch sees it; the end is exclusive. */
    lui     $t4, %hi(MEMORY_MAP_LOADER_LINK_ADDRESS)
    li      $t7, ~(PLATFORM_CACHE_LINE_SIZE - 1)
    and     $t4, $t4, $t7
    and     $t6, $t6, $t7
flush_line:
    beq     $t4, $t6, flush_done
    nop
    cache   CACHE_HIT_WRITEBACK_INV_D, 0($t4)
    cache   CACHE_HIT_INVALIDATE_I, 0($t4)
    b       flush_line
    addiu   $t4, $t4, PLATFORM_CACHE_LINE_SIZE
flush_done:
    sync

zero_globals:
    lui     $t4, %hi(loader_image_end)
    addiu   $t4, $t4, %lo(loader_image_end)
    lui     $t6, %hi(globals_end)
    addiu   $t6, $t6, %lo(globals_end)
zero_word:
    beq     $t4, $t6, globals_zeroed
    nop
    sw      $zero, 0($t4)
    b       zero_word
    addiu   $t4, $t4, 4
globals_zeroed:

    /* The stack's top 16 bytes are boot_kernel's argument home area. */
    lui     $sp, %hi(stack_top - MEMORY_MAP_STACK_ENTRY_GAP)
    addiu   $sp, $sp, %lo(stack_top - MEMORY_MAP_STACK_ENTRY_GAP)

    /* On to the link address for good: an absolute jump, not a call. */
    lui     $t9, %hi(boot_kernel)
    addiu   $t9, $t9, %lo(boot_kernel)
    jr      $t9
    nop
    .size startup, . - startup

    /* The self-location point must sit at startup + 0x5C: the return
       address that boot_kernel finds in ra depends on it. */
    .if (self_location - startup) - 0x5C
    .error "self_location is not at startup + 0x5C"
    .endif
