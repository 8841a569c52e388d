#include "image/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image/tool_error.h"

namespace mkbootimage {
namespace {

std::string reason() { return std::strerror(errno); }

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

mode_t file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::vector<uint8_t> read_file(const std::string& path, const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw refusal("cannot read " + what + " '" + path + "': " + reason());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw refusal("cannot read " + what + " '" + path + "': not a regular file");
    }
    std::vector<uint8_t> bytes;
    uint8_t block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string why = reason();
            ::close(fd);
            throw refusal("cannot read " + what + " '" + path + "': " + why);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), block, block + n);
    }
    ::close(fd);
    return bytes;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw refusal("cannot write '" + path + "': " + reason());
    const bool written = write_all(fd, bytes);
    const std::string write_failure = reason();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) throw refusal("cannot write '" + path + "': " + (written ? reason() : write_failure));
}

pending_output::pending_output(std::string path, const std::vector<uint8_t>& bytes) : path_(std::move(path)) {
    std::string pattern = directory_of(path_) + "/.mkbootimage-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw refusal("cannot write '" + path_ + "': " + reason());
    const bool written = ::fchmod(fd, file_mode()) == 0 && write_all(fd, bytes);
    const std::string write_failure = reason();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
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
    temporary_path_.clear();
}

scratch_directory::scratch_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mkbootimage-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw refusal("cannot make a scratch directory: " + reason());
    path_ = pattern;
}

scratch_directory::~scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace mkbootimage
