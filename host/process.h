// Other programs, run without a shell: arguments[0] is the program's path,
// with no PATH search.
#pragma once

#include <string>
#include <vector>

namespace host {

// Runs the program with our standard output and error; throws host::error
// when it cannot start or does not exit 0.
void run_checked(const std::vector<std::string>& arguments);

struct program_result {
    int exit_code;  // -1 if it did not exit normally
    std::string out;
    std::string err;
};

// How a captured run differs from ours: NAME=value entries that set or
// replace variables of our environment, and a file that takes standard
// output in place of the capture (its `out` is then empty).
struct run_setup {
    std::vector<std::string> environment;
    std::string stdout_path;
};

// Runs the program with its standard output and error captured; throws
// host::error if it cannot be started.
program_result run_captured(const std::vector<std::string>& arguments, const run_setup& setup = {});

// Our environment with `changes` (NAME=value) set, for a child.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

}  // namespace host
