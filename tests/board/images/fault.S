/* A boot image that stops on a break exception. */
    .set noreorder
    .text
    .globl image_start
image_start:
    nop
    break
    nop
