// A fresh directory for a program's intermediate files.
#pragma once

#include <string>
#include <vector>

namespace host {

// Made as <program>-XXXXXX under $TMPDIR (or /tmp) and removed with all it
// holds when it goes, or when a signal stops the program. Throws host::error naming the directory it could not
// make there.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    // A file (or folder) of that name in the directory.
    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    const std::string& directory() const { return directory_; }
    // The names of what the directory holds.
    std::vector<std::string> entries() const;

private:
    std::string directory_;
    int cleanup_slot_ = -1;
};

// $TMPDIR when it is set and not empty, else /tmp.
std::string temporary_directory();

}  // namespace host
