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

// Runs the program with its standard output and error captured; throws
// host::error if it cannot be started.
program_result run_captured(const std::vector<std::string>& arguments);

}  // namespace host
