/*
 * Loads a linked loader into the emulated board, then looks up the two addresses that its
 * accessors return.
 */
#include "tests/support/loader_board.h"

namespace test_support {

std::string loader_functions_elf() { return LOADER_FUNCTIONS_ELF; }

loader_board::loader_board(const std::string& loader_elf) {
    board_.load_elf(loader_elf);
    globals_ = board_.symbol("loader_globals");
    stack_top_ = board_.symbol("stack_top");
}

}  // namespace test_support
