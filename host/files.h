// Whole files in and out.
//
// Inputs are opened without blocking (a FIFO or a device never stalls the
// tool), must be regular files, and have their size looked at before a byte
// is read, so that a file too large is refused at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// No file that these tools take comes near this; reading one that large
// would only exhaust memory.
constexpr uint64_t default_read_limit = uint64_t{1} << 30;

// Which file a path names, as the file system tells them apart.
struct file_identity {
    dev_t device;
    ino_t inode;
    bool operator==(const file_identity& other) const { return device == other.device && inode == other.inode; }
};

// A regular file opened for reading. Every failure throws host::error
// "cannot read <what> '<path>': <reason>".
class input_file {
public:
    input_file(std::string path, std::string what);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    const std::string& path() const { return path_; }
    uint64_t size() const { return size_; }
    file_identity identity() const { return identity_; }

    // The whole file, size() bytes; fails if it has grown or shrunk since.
    std::vector<uint8_t> read_all() const;

    [[noreturn]] void fail(const std::string& reason) const;

private:
    std::string path_;
    std::string what_;
    int fd_ = -1;
    uint64_t size_ = 0;
    file_identity identity_{};
};

// The whole of a regular file of at most `limit` bytes.
std::vector<uint8_t> read_file(const std::string& path, const std::string& what = "file",
                               uint64_t limit = default_read_limit);

// Creates or truncates `path` and writes `bytes`: for scratch files and
// test inputs, never for a tool's outputs (those are staged_outputs). Throws
// host::error "cannot write '<path>': <reason>".
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes all `size` bytes to `fd` at its current offset, again after
// EINTR; false, with errno set (EIO for a write that took nothing), when it
// cannot.
bool write_all(int fd, const uint8_t* data, size_t size);

// The text of errno.
std::string errno_text();

// What a file that is not a regular one is, for refusals: "a directory",
// "a FIFO" and so on.
const char* file_kind(mode_t mode);

}  // namespace host
