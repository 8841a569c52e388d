/*
 * Puts the tool's build-time path ahead of the caller's arguments and returns what
 * host::run_captured reports for that command.
 */
#include "tests/support/mkbootimage_runner.h"

namespace test_support {

const char mkbootimage_path[] = MKBOOTIMAGE_PATH;

host::program_result mkbootimage(const std::vector<std::string>& arguments, const host::run_setup& setup) {
    std::vector<std::string> command{MKBOOTIMAGE_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return host::run_captured(command, setup);
}

}  // namespace test_support
