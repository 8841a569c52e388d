// Decoding of the few MIPS32 instruction words that the emulated board
// watches for: branches to themselves (a halt) and the coprocessor-0, cache
// and barrier instructions that the CPU-state tests look at.
#pragma once

#include <cstdint>

namespace board::mips {

constexpr uint32_t opcode(uint32_t word) { return word >> 26; }
constexpr uint32_t rs(uint32_t word) { return (word >> 21) & 31; }
constexpr uint32_t rt(uint32_t word) { return (word >> 16) & 31; }
constexpr uint32_t rd(uint32_t word) { return (word >> 11) & 31; }
constexpr int32_t immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

// True when the word at `pc` is an unconditional branch or jump to `pc`
// itself: b . (beq $0,$0,-1), beq/beql r,r,-1, bgez/bgezal $0,-1, j/jal .
// Such a loop can only be left by a reset, so the board calls it a halt.
bool is_branch_to_self(uint32_t word, uint32_t pc);

// What a traced instruction is, with its operand fields.
struct traced_instruction {
    enum kind_t { none, mtc0, mfc0, cache, sync, ehb, nop } kind = none;
    uint32_t gpr = 0;           // mtc0/mfc0: rt; cache: the base register
    uint32_t cp0_register = 0;  // mtc0/mfc0
    uint32_t cp0_select = 0;    // mtc0/mfc0
    uint32_t cache_op = 0;      // cache: the operation
    int32_t offset = 0;         // cache
};

traced_instruction decode_traced(uint32_t word);

}  // namespace board::mips
