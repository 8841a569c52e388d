// The mkbootimage of this build, run as a user runs it: the one way every
// test folder makes boot images and linked loaders.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test_support {

// Runs mkbootimage with these arguments, its output and errors captured.
program_result mkbootimage(const std::vector<std::string>& arguments);

}  // namespace test_support
