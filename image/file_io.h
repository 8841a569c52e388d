// Whole-file reads and writes, and outputs that appear only when complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkbootimage {

// Throws refusal naming `what` and the path when the file cannot be read.
std::vector<uint8_t> read_file(const std::string& path, const std::string& what);

// Writes a scratch file; throws refusal on failure.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// An output file written under a temporary name in its own directory and
// renamed into place by commit(); if commit() is never reached, the
// temporary file is removed and the path is left as it was.
class pending_output {
public:
    pending_output(std::string path, const std::vector<uint8_t>& bytes);
    ~pending_output();
    pending_output(const pending_output&) = delete;
    pending_output& operator=(const pending_output&) = delete;

    void commit();

private:
    std::string path_;
    std::string temporary_path_;
};

// A directory for the link's intermediate files, removed with everything in it.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace mkbootimage
