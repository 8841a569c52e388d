// The programs and files that the board's self-tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh directory for one test's files, removed with it.
struct scratch_directory {
    std::string path;
    scratch_directory();
    ~scratch_directory();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

}  // namespace board_test
