/*
 * The sample kernel's head, at its load address 0x80060000: 256 zero words
 * that run as no-operations, as at the head of a real kernel image, then a
 * jump to the entry proper. The entry keeps the sp it was given as the
 * fifth argument word before it sets up a stack of its own; a0-a3 are not
 * touched on the way and arrive as the first four.
 */
    .set noreorder
    .set noat

    .section .kernel_head, "ax"
    .globl kernel_head
kernel_head:
    .fill 256, 4, 0
    j       kernel_entry
    nop

    .text
    .globl kernel_entry
    .type kernel_entry, @function
kernel_entry:
    move    $t0, $sp                              /* the sp we were given */
    lui     $sp, %hi(kernel_stack_top - 24)       /* o32: 16-byte home area, fifth word, padding */
    addiu   $sp, $sp, %lo(kernel_stack_top - 24)
    jal     sample_kernel_main
    sw      $t0, 16($sp)                          /* fifth argument, in the delay slot */
halt:
    b       halt                                  /* nothing to return to */
    nop
    .size kernel_entry, . - kernel_entry
