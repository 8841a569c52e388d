/*
 * Classifies single MIPS instruction words by testing their bit fields, keeping no state between
 * calls. One function needs the word's address too, since a jump target depends on it; the other
 * sorts a word into a traced kind and pulls out its operands. A word that matches nothing is not
 * an error: it gives false or the kind none.
 */
#include "board/mips_instruction.h"

namespace board::mips {

namespace {

constexpr uint32_t op_regimm = 0x01;
constexpr uint32_t op_j = 0x02;
constexpr uint32_t op_jal = 0x03;
constexpr uint32_t op_beq = 0x04;
constexpr uint32_t op_cop0 = 0x10;
constexpr uint32_t op_beql = 0x14;
constexpr uint32_t op_cache = 0x2F;

constexpr uint32_t regimm_bgez = 0x01;
constexpr uint32_t regimm_bgezal = 0x11;

constexpr uint32_t cop0_mf = 0x00;
constexpr uint32_t cop0_mt = 0x04;

constexpr uint32_t word_ehb = 0x000000C0;  // sll $0, $0, 3
// Clears bits 10 to 6, so a sync with a nonzero stype, such as 0x0000040F, still equals word_sync.
constexpr uint32_t sync_mask = 0xFFFFF83F;  // all but the stype field
constexpr uint32_t word_sync = 0x0000000F;

// A branch offset of -1 word: the target is the branch itself.
constexpr int32_t back_to_self = -1;

}  // namespace

bool is_branch_to_self(uint32_t word, uint32_t pc) {
    switch (opcode(word)) {
    case op_beq:
    case op_beql:
        // A register always equals itself, so the branch is always taken; the offset counts from
        // pc + 4, and -1 word leads back to pc.
        return rs(word) == rt(word) && immediate(word) == back_to_self;
    case op_regimm:
        // Register 0 reads as zero, which is never negative, so both forms always branch.
        return rs(word) == 0 && (rt(word) == regimm_bgez || rt(word) == regimm_bgezal) &&
               immediate(word) == back_to_self;
    case op_j:
    case op_jal: {
        // The top four bits come from the delay slot's address. At pc 0x80000100 the word
        // 0x08000040 gives 0x80000000 | 0x100, which is pc.
        const uint32_t target = ((pc + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
        return target == pc;
    }
    default:
        return false;
    }
}

traced_instruction decode_traced(uint32_t word) {
    traced_instruction decoded;
    if (word == 0) {
        decoded.kind = traced_instruction::nop;
    } else if (word == word_ehb) {
        decoded.kind = traced_instruction::ehb;
    } else if ((word & sync_mask) == word_sync) {
        decoded.kind = traced_instruction::sync;
    } else if (opcode(word) == op_cop0 && (rs(word) == cop0_mt || rs(word) == cop0_mf) &&
               (word & 0x7F8) == 0) {
        // For example, 0x40806000 has rs 4, rt 0 and rd 12: an mtc0 of register 0 to Status,
        // select 0.
        decoded.kind = rs(word) == cop0_mt ? traced_instruction::mtc0 : traced_instruction::mfc0;
        decoded.gpr = rt(word);
        decoded.cp0_register = rd(word);
        decoded.cp0_select = word & 7;
    } else if (opcode(word) == op_cache) {
        decoded.kind = traced_instruction::cache;
        decoded.gpr = rs(word);
        decoded.cache_op = rt(word);
        decoded.offset = immediate(word);
    }
    return decoded;
}

}  // namespace board::mips
