// The record of coprocessor-0 moves, cache operations and barriers that the
// board keeps for traced code: one event per instruction, in the order run,
// with the register values the instruction used.
#pragma once

#include <unicorn/unicorn.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "board/emulated_board.h"

namespace board {

class cpu_trace {
public:
    explicit cpu_trace(uc_engine* uc) : uc_(uc) {}

    // The instruction `word` at `pc` is about to run.
    void record(uint32_t pc, uint32_t word);
    // An mfc0's value is known only once it has run: called before the next
    // traced instruction, at each block and at the end of a run.
    void settle();

    const std::vector<cpu_event>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    uint32_t gpr(uint32_t number) const;

    uc_engine* uc_;
    std::vector<cpu_event> events_;
    std::optional<size_t> pending_mfc0_;
    uint32_t pending_mfc0_gpr_ = 0;
};

}  // namespace board
