// Scratch directories, whole files and subprocesses for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A fresh directory under the system's temporary directory, removed with
// its contents when it goes.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    // A file (or folder) of that name in the directory.
    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    const std::string& directory() const { return directory_; }
    // Names of the files in the directory.
    std::vector<std::string> entries() const;

private:
    std::string directory_;
};

// The whole of a file; throws std::runtime_error if it cannot be read.
std::vector<uint8_t> read_file(const std::string& path);
// Writes (or replaces) a whole file; throws std::runtime_error on failure.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

struct program_result {
    int exit_code;  // -1 if it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with its standard output and error captured. arguments[0]
// is the program's path: no shell and no PATH search. Throws
// std::runtime_error if it cannot be started.
program_result run(const std::vector<std::string>& arguments);

}  // namespace test_support
