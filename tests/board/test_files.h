// The programs that the board's self-tests use; their scratch directories
// and whole files are the host library's.
#pragma once

#include <string>

#include "board/emulated_board.h"

namespace board_test {

// A test program built next to the tests: snippets, handoff, halt, hang, fault.
std::string image_path(const std::string& name);
board::elf_file read_image(const std::string& name);

// A board with the snippets loaded, whose routines tests call by name.
struct snippet_board {
    board::emulated_board board;
    snippet_board();
};

}  // namespace board_test
