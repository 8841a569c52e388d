// The mkbootimage of this build, run as a user runs it: the one way every
// test folder makes boot images and linked loaders.
#pragma once

#include <string>
#include <vector>

#include "host/process.h"

namespace test_support {

// Runs mkbootimage with these arguments, its output and errors captured
// (or its output into setup.stdout_path, with setup.environment set).
host::program_result mkbootimage(const std::vector<std::string>& arguments, const host::run_setup& setup = {});

// Where it is, for a test that starts it by itself.
extern const char mkbootimage_path[];

}  // namespace test_support
