/* A boot image that sends "H" and halts before any hand-off. */
    .set noreorder
    .text
    .globl image_start
image_start:
    lui     $t1, 0xb802
    li      $t2, 'H'
    sw      $t2, 0($t1)
    .globl halt_loop
halt_loop:
    b       halt_loop
    nop
