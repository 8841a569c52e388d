/*
 * Finds test images by name under BOARD_TEST_IMAGES, and parses them or loads the snippets onto a
 * board.
 */
#include "tests/board/test_files.h"

namespace board_test {

std::string image_path(const std::string& name) { return std::string(BOARD_TEST_IMAGES) + "/" + name + ".elf"; }

board::elf_file read_image(const std::string& name) { return board::read_elf(image_path(name)); }

snippet_board::snippet_board() { board.load_elf(image_path("snippets")); }

}  // namespace board_test
