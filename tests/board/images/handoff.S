/*
 * A minimal boot image that ends in a hand-off, as the loader does: loaded
 * and entered at 0x80060000, it sends "L", copies itself to 0x81800000 and
 * runs on there, writes a small kernel over its first words, sets sp and t0
 * and jumps to 0x80060000. The kernel adds 1 to a0, sends "K" and halts;
 * built with SAMPLE_KERNEL, the kernel is the sample kernel instead.
 */
#define LOAD_ADDRESS 0x80060000
#define LINK_ADDRESS 0x81800000
#define UART_THR     0xB8020000
#define HANDOFF_SP   0x81cce7f0
#define HANDOFF_T0   0x7e57ab1e

    .set noreorder
    .set noat
    .text
    .globl image_start
image_start:
    lui     $t1, %hi(UART_THR)
    li      $t2, 'L'
    sw      $t2, %lo(UART_THR)($t1)

    /* Copy image_start..image_end to the link address. */
    lui     $t3, %hi(LOAD_ADDRESS)
    lui     $t4, %hi(LINK_ADDRESS)
    li      $t5, image_end - image_start
copy:
    lw      $t6, 0($t3)
    sw      $t6, 0($t4)
    addiu   $t3, $t3, 4
    addiu   $t5, $t5, -4
    bne     $t5, $zero, copy
    addiu   $t4, $t4, 4

    lui     $t7, %hi(LINK_ADDRESS + (relocated - image_start))
    addiu   $t7, $t7, %lo(LINK_ADDRESS + (relocated - image_start))
    jr      $t7
    nop

relocated:
    /* Now at the link address: put the kernel at the load address. */
    lui     $t3, %hi(LINK_ADDRESS + (kernel - image_start))
    addiu   $t3, $t3, %lo(LINK_ADDRESS + (kernel - image_start))
    lui     $t4, %hi(LOAD_ADDRESS)
    li      $t5, kernel_end - kernel
place_kernel:
    lw      $t6, 0($t3)
    sw      $t6, 0($t4)
    addiu   $t3, $t3, 4
    addiu   $t5, $t5, -4
    bne     $t5, $zero, place_kernel
    addiu   $t4, $t4, 4

    lui     $sp, %hi(HANDOFF_SP)
    addiu   $sp, $sp, %lo(HANDOFF_SP)
    li      $t0, HANDOFF_T0
    lui     $t7, %hi(LOAD_ADDRESS)
    jr      $t7
    nop

kernel:
#ifdef SAMPLE_KERNEL
    .incbin "sample-kernel.bin"
    .balign 4
#else
    addiu   $a0, $a0, 1
    lui     $t1, %hi(UART_THR)
    li      $t2, 'K'
    sw      $t2, %lo(UART_THR)($t1)
1:  b       1b
    nop
#endif
kernel_end:
image_end:
