// Outputs that appear only when complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkbootimage {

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

}  // namespace mkbootimage
