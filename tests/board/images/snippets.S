/*
 * Small routines that the board's self-tests call one by one: UART
 * accesses, halts, the o32 convention, coprocessor-0, cache and barrier
 * instructions, stores and faults.
 */
#define UART_BASE   0xB8020000
#define UART_THR    0x00
#define UART_LSR    0x14
#define THR_EMPTY   0x20
#define CP0_STATUS  $12
#define CP0_CONFIG  $16
#define CP0_WATCHLO $18

    .set noreorder
    .set noat
    .text
    .globl image_start
image_start:

/* uart_send(a0): poll LSR, store a0 to THR, poll LSR. */
    .globl uart_send
uart_send:
    lui     $t0, %hi(UART_BASE)
1:  lw      $t1, UART_LSR($t0)
    andi    $t1, $t1, THR_EMPTY
    beq     $t1, $zero, 1b
    nop
    sw      $a0, UART_THR($t0)
2:  lw      $t1, UART_LSR($t0)
    andi    $t1, $t1, THR_EMPTY
    beq     $t1, $zero, 2b
    nop
    jr      $ra
    nop

/* uart_mixed_widths: one access of each width, as the console must not. */
    .globl uart_mixed_widths
uart_mixed_widths:
    lui     $t0, %hi(UART_BASE)
    li      $t1, 0x1241
    sb      $t1, UART_THR($t0)
    sh      $t1, UART_THR($t0)
    lbu     $t2, UART_LSR + 3($t0)
    lhu     $t2, UART_LSR + 2($t0)
    lw      $t2, UART_LSR($t0)
    jr      $ra
    sw      $t1, UART_THR($t0)

/* Halts of each shape; halt_after_work falls into its loop. */
    .globl halt_b, halt_j, halt_beq_same_register, halt_after_work
halt_b:
    b       halt_b
    nop
halt_j:
    j       halt_j
    nop
halt_beq_same_register:
    beq     $t3, $t3, halt_beq_same_register
    nop
halt_after_work:
    li      $v0, 0x1234
    addiu   $v0, $v0, 1
    .globl halt_after_work_loop
halt_after_work_loop:
    b       halt_after_work_loop
    nop

/* count_down(a0): a conditional branch to itself that ends: no halt. */
    .globl count_down
count_down:
    bne     $a0, $zero, count_down
    addiu   $a0, $a0, -1
    jr      $ra
    move    $v0, $a0

/* spin: an endless loop that is no branch to itself: a hang. t0 counts
   the rounds, three instructions each. */
    .globl spin
spin:
    addiu   $t0, $t0, 1
    b       spin
    nop

/* six_arguments(a, b, c, d, e, f): records the arguments and its sp at
   call_record and returns a - b + c - d + e - f. */
    .globl six_arguments
six_arguments:
    lui     $t0, %hi(call_record)
    addiu   $t0, $t0, %lo(call_record)
    lw      $t1, 16($sp)
    lw      $t2, 20($sp)
    sw      $a0, 0($t0)
    sw      $a1, 4($t0)
    sw      $a2, 8($t0)
    sw      $a3, 12($t0)
    sw      $t1, 16($t0)
    sw      $t2, 20($t0)
    sw      $sp, 24($t0)
    subu    $v0, $a0, $a1
    addu    $v0, $v0, $a2
    subu    $v0, $v0, $a3
    addu    $v0, $v0, $t1
    jr      $ra
    subu    $v0, $v0, $t2

/* five_instructions: returns a0 + 3 in exactly five instructions. */
    .globl five_instructions
five_instructions:
    addiu   $v0, $a0, 1
    addiu   $v0, $v0, 1
    addiu   $v0, $v0, 1
    jr      $ra
    nop

/* cp0_sequence(a0 = Status value, a1 = cache line): the traced part starts
   at cp0_traced; the WatchLo write before it must not be recorded. */
    .globl cp0_sequence, cp0_traced, cp0_traced_end
cp0_sequence:
    mtc0    $zero, CP0_WATCHLO
cp0_traced:
    mtc0    $a0, CP0_STATUS
    ehb
    mfc0    $t0, CP0_STATUS
    li      $t1, 0x5a5a0003
    mtc0    $t1, CP0_STATUS, 1
    nop
    cache   0x15, 32($a1)
    cache   0x10, -32($a1)
    sync
    jr      $ra
    move    $v0, $t0
cp0_traced_end:

/* store_words(a0): a word, a halfword and a byte store from a0 on. */
    .globl store_words
store_words:
    sw      $a0, 0($a0)
    sh      $a0, 4($a0)
    jr      $ra
    sb      $a0, 7($a0)

/* Faults: a load from beyond RAM, and a break. */
    .globl fault_unmapped_load, fault_break
fault_unmapped_load:
    lui     $t0, 0x9ff0
    lw      $v0, 0($t0)
    jr      $ra
    nop
fault_break:
    break
    jr      $ra
    nop

    .align 2
    .globl call_record
call_record:
    .space 28
