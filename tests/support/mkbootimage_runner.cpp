#include "tests/support/mkbootimage_runner.h"

namespace test_support {

program_result mkbootimage(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{MKBOOTIMAGE_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command);
}

}  // namespace test_support
