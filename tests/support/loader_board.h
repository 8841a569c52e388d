// The loader on the emulated board, for the tests that call its functions
// one at a time: a linked loader ELF loaded at its link addresses (by
// default the build's loader-functions.elf, linked with an empty stream),
// with its globals block at hand.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "board/emulated_board.h"

namespace board {
// Names the stop reason in failure messages.
inline void PrintTo(stop_reason reason, std::ostream* out) { *out << to_string(reason); }
}  // namespace board

namespace test_support {

// The loader linked with an empty stream, as the build leaves it.
std::string loader_functions_elf();

class loader_board {
public:
    explicit loader_board(const std::string& loader_elf = loader_functions_elf());

    board::emulated_board& board() { return board_; }
    const board::emulated_board& board() const { return board_; }

    uint32_t globals() const { return globals_; }  // loader_globals
    uint32_t stack_top() const { return stack_top_; }
    // A word of the globals block, by its offset (globals_offset).
    uint32_t global(uint32_t offset) const { return board_.read_word(globals_ + offset); }
    void set_global(uint32_t offset, uint32_t value) { board_.write_word(globals_ + offset, value); }

private:
    board::emulated_board board_;
    uint32_t globals_ = 0;
    uint32_t stack_top_ = 0;
};

}  // namespace test_support
