/*
 * Turns instruction words into events just before they run, reading the operands from the
 * emulator's registers at that moment. The result of an mfc0 does not exist yet then, so its event
 * is stored without a value and settle fills it in later.
 */
#include "board/cpu_trace.h"

#include "board/mips_instruction.h"

namespace board {

uint32_t cpu_trace::gpr(uint32_t number) const {
    uint32_t value = 0;
    uc_reg_read(uc_, UC_MIPS_REG_0 + static_cast<int>(number), &value);
    return value;
}

void cpu_trace::settle() {
    if (pending_mfc0_) {
        // An index and not a pointer, because events_ may reallocate as it grows.
        events_[*pending_mfc0_].value = gpr(pending_mfc0_gpr_);
        pending_mfc0_.reset();
    }
}

void cpu_trace::record(uint32_t pc, uint32_t word) {
    // Comes before the decoding, so that it happens even for an instruction that leaves no event:
    // that one may overwrite the register still to be read.
    settle();
    const mips::traced_instruction decoded = mips::decode_traced(word);
    cpu_event event{};
    event.pc = pc;
    switch (decoded.kind) {
    case mips::traced_instruction::none:
        return;
    case mips::traced_instruction::nop:
        // Only the nop right after an mtc0 matters: it is the hazard gap.
        if (events_.empty() || events_.back().kind != cpu_event::mtc0 || events_.back().pc + 4 != pc) {
            return;
        }
        event.kind = cpu_event::nop;
        break;
    case mips::traced_instruction::mtc0:
        event.kind = cpu_event::mtc0;
        event.cp0_register = decoded.cp0_register;
        event.cp0_select = decoded.cp0_select;
        event.value = gpr(decoded.gpr);
        break;
    case mips::traced_instruction::mfc0:
        event.kind = cpu_event::mfc0;
        event.cp0_register = decoded.cp0_register;
        event.cp0_select = decoded.cp0_select;
        // The index that the push_back below will give this event.
        pending_mfc0_ = events_.size();
        pending_mfc0_gpr_ = decoded.gpr;
        break;
    case mips::traced_instruction::cache:
        event.kind = cpu_event::cache;
        event.cache_op = decoded.cache_op;
        // A negative offset works by wraparound: base 0x80001000 with offset -32 gives 0x80000FE0.
        event.address = gpr(decoded.gpr) + static_cast<uint32_t>(decoded.offset);
        break;
    case mips::traced_instruction::sync:
        event.kind = cpu_event::sync;
        break;
    case mips::traced_instruction::ehb:
        event.kind = cpu_event::ehb;
        break;
    }
    events_.push_back(event);
}

}  // namespace board
