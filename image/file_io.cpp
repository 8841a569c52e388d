/*
 * Puts an output's bytes into a hidden temporary file beside the destination, and commit() renames
 * that file over the path. Sharing the directory keeps the rename within one file system, which it
 * needs. A failed step becomes a refusal that names the destination and errno's reason.
 */
#include "image/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/tool_error.h"

namespace mkbootimage {
namespace {

std::string reason() { return std::strerror(errno); }

// A short write is continued from `done`, and an interrupted one is retried.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkstemp creates files as 0600, so the usual mode is worked out here. The umask can be read only
// by setting it, hence the second call. A umask of 022 gives 0644.
mode_t file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

pending_output::pending_output(std::string path, const std::vector<uint8_t>& bytes) : path_(std::move(path)) {
    std::string pattern = directory_of(path_) + "/.mkbootimage-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw refusal("cannot write '" + path_ + "': " + reason());
    const bool written = ::fchmod(fd, file_mode()) == 0 && write_all(fd, bytes);
    // Taken before close(), which may overwrite errno.
    const std::string write_failure = reason();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // The destructor does not run when the constructor throws, so the temporary file is
        // removed here.
        const std::string why = written ? reason() : write_failure;
        ::unlink(pattern.c_str());
        throw refusal("cannot write '" + path_ + "': " + why);
    }
    temporary_path_ = pattern;
}

pending_output::~pending_output() {
    if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
}

void pending_output::commit() {
    if (::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
        throw refusal("cannot write '" + path_ + "': " + reason());
    }
    // An empty name tells the destructor that nothing is left to remove.
    temporary_path_.clear();
}

}  // namespace mkbootimage
