/* A boot image that never hands off and never halts. */
    .set noreorder
    .text
    .globl image_start
image_start:
    addiu   $t0, $t0, 1
    b       image_start
    nop
