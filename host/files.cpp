/*
 * Moves whole files through raw descriptors and turns failed system calls into one-line errors. A
 * read goes through input_file: the constructor opens the path, refuses anything but a regular
 * file and records its size, and read_all then holds the bytes delivered against that size.
 * read_file applies its limit between the two steps. write_all reports through its result and
 * errno, which write_file turns into a throw.
 */
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/number_text.h"

namespace host {

std::string errno_text() { return std::strerror(errno); }

bool write_all(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so without this the caller would report a
            // leftover one.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

const char* file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

input_file::input_file(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what)) {
    // O_NOCTTY matters because the kind is tested only after the open: a terminal named here must
    // not become the controlling one.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail(errno_text());
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail(errno_text());
    if (!S_ISREG(info.st_mode)) {
        const std::string kind = file_kind(info.st_mode);
        // The fallback text stands alone, while a directory gives "not a regular file (a
        // directory)".
        fail(kind == "not a regular file" ? kind : "not a regular file (" + kind + ")");
    }
    size_ = static_cast<uint64_t>(info.st_size);
    identity_ = {info.st_dev, info.st_ino};
}

input_file::~input_file() {
    if (fd_ >= 0) ::close(fd_);
}

void input_file::fail(const std::string& reason) const {
    throw error("cannot read " + what_ + " '" + path_ + "': " + reason);
}

std::vector<uint8_t> input_file::read_all() const {
    std::vector<uint8_t> bytes(size_);
    uint64_t done = 0;
    for (;;) {
        // One byte of room beyond the size shows a file that has grown.
        uint8_t beyond = 0;
        uint8_t* into = done < size_ ? bytes.data() + done : &beyond;
        const size_t wanted = done < size_ ? static_cast<size_t>(size_ - done) : 1;
        // The offset comes from `done`, not from the descriptor's position, so a second call
        // starts at byte 0 again.
        const ssize_t n = ::pread(fd_, into, wanted, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno_text());
        if (n == 0) break;
        if (done >= size_) fail("it grew while it was read");
        done += static_cast<uint64_t>(n);
    }
    if (done != size_) fail("it shrank while it was read");
    return bytes;
}

std::vector<uint8_t> read_file(const std::string& path, const std::string& what, uint64_t limit) {
    const input_file file(path, what);
    // Tested before read_all allocates size() bytes; a file of exactly `limit` bytes is accepted.
    if (file.size() > limit) {
        file.fail("it is " + grouped(file.size()) + " bytes, more than the " + grouped(limit) + " read at most");
    }
    return file.read_all();
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw error("cannot write '" + path + "': " + errno_text());
    std::string failure;
    if (!write_all(fd, bytes.data(), bytes.size())) failure = errno_text();
    // Some file systems report a failed write only at close, so its result counts too, but an
    // earlier reason is kept.
    if (::close(fd) != 0 && failure.empty()) failure = errno_text();
    if (!failure.empty()) throw error("cannot write '" + path + "': " + failure);
}

}  // namespace host
