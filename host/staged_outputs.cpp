/*
 * Replaces a set of files in two phases, preparing everything before any old content is touched.
 * add() resolves a path and compares it with the inputs and outputs already known, so inputs have
 * to be registered before the outputs they should be checked against. stage() then puts the bytes
 * in a new file next to the target or, for a target with several links, keeps them in memory
 * beside an open descriptor. commit() needs every output staged. What an output holds meanwhile is
 * recorded in its own entry, which discard() empties.
 */
#include "host/staged_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "host/files.h"
#include "host/host_error.h"
#include "host/signal_cleanup.h"

namespace host {
namespace {

// As the kernel counts them (ELOOP).
constexpr int max_symlinks_followed = 40;

// "a/b" gives "a", "/b" gives "/" and plain "b" gives ".", so the result can be opened as a
// directory in each case.
std::string directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The umask can only be read by setting it, so it is zeroed for a moment and put back. A mask of
// 022 gives mode 0644.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

staged_outputs::~staged_outputs() {
    for (output& out : outputs_) discard(out);
}

void staged_outputs::fail(const output& out, const std::string& reason) {
    throw error("cannot write " + out.role + " '" + out.path + "': " + reason);
}

// Can be called at any stage and more than once, since each field goes back to its value for
// "nothing held". The file is unlinked before its slot is forgotten: a signal in between finds the
// name already gone, while the other order could leave the file behind.
void staged_outputs::discard(output& out) {
    if (!out.staging_path.empty()) ::unlink(out.staging_path.c_str());
    out.staging_path.clear();
    forget_on_signal(out.cleanup_slot);
    out.cleanup_slot = -1;
    if (out.in_place_fd >= 0) ::close(out.in_place_fd);
    out.in_place_fd = -1;
    out.staged = false;
}

void staged_outputs::add_input(const input_file& file, const std::string& role) {
    inputs_.push_back({file.path(), role, file.identity()});
}

size_t staged_outputs::add(const std::string& path, const std::string& role) {
    output out;
    out.path = path;
    out.role = role;
    if (path.empty()) fail(out, "an empty path");

    // Symlinks are followed to the file they name, which may not exist yet.
    out.target = path;
    // lstat looks at the link itself, so each round resolves one link. The limit is tested only
    // when another link turns up: 40 are followed and the 41st is refused.
    for (int followed = 0;; ++followed) {
        if (::lstat(out.target.c_str(), &out.old) != 0) {
            if (errno != ENOENT) fail(out, errno_text());
            out.exists = false;
            break;
        }
        if (!S_ISLNK(out.old.st_mode)) {
            out.exists = true;
            break;
        }
        if (followed == max_symlinks_followed) fail(out, "too many levels of symbolic links");
        char link[PATH_MAX];
        // readlink adds no terminating NUL, so the string is built from the returned length.
        const ssize_t length = ::readlink(out.target.c_str(), link, sizeof link - 1);
        if (length < 0) fail(out, errno_text());
        const std::string points_to(link, static_cast<size_t>(length));
        // A relative link counts from the directory that holds it, not from the working directory:
        // "out/a" pointing to "b/c" becomes "out/b/c".
        out.target = points_to.front() == '/' ? points_to : directory_of(out.target) + "/" + points_to;
    }
    if (out.exists && !S_ISREG(out.old.st_mode)) {
        const std::string kind = file_kind(out.old.st_mode);
        fail(out, std::string(S_ISDIR(out.old.st_mode) ? "it is " + kind : "not a regular file (" + kind + ")") +
                      "; outputs are regular files, and nothing else is ever replaced");
    }
    out.in_place = out.exists && out.old.st_nlink > 1;

    // The directory that the staging file goes into must take a new file.
    const std::string directory = directory_of(out.target);
    char real_directory[PATH_MAX];
    if (::realpath(directory.c_str(), real_directory) == nullptr) fail(out, errno_text());
    struct stat directory_info {};
    if (::stat(real_directory, &directory_info) != 0) fail(out, errno_text());
    if (!S_ISDIR(directory_info.st_mode)) fail(out, "'" + directory + "' is not a directory");
    // Writing in place creates no directory entry, so only the rename route needs a writable
    // directory.
    if (!out.in_place && ::access(real_directory, W_OK | X_OK) != 0) fail(out, errno_text());
    out.key = std::string(real_directory) + "/" + name_of(out.target);

    for (const input& in : inputs_) {
        if (out.exists && file_identity{out.old.st_dev, out.old.st_ino} == in.identity) {
            fail(out, "it is " + in.role + " '" + in.path + "' itself; an input is never written over");
        }
    }
    for (const output& other : outputs_) {
        // The inode catches two names of one existing file. The key catches outputs that do not
        // exist yet and have no inode, such as "a" and "./a".
        const bool same_file = out.exists && other.exists && out.old.st_dev == other.old.st_dev &&
                               out.old.st_ino == other.old.st_ino;
        if (same_file || out.key == other.key) {
            fail(out, "it is the same file as " + other.role + " '" + other.path + "'; each output needs its own");
        }
    }
    // Reached only when every check has passed, so a refused output takes no index.
    outputs_.push_back(std::move(out));
    return outputs_.size() - 1;
}

void staged_outputs::stage(size_t index, const std::vector<uint8_t>& bytes) {
    output& out = outputs_.at(index);
    // Staging the same output again first releases what the earlier attempt held.
    discard(out);
    if (out.in_place) {
        stage_in_place(out, bytes);
    } else {
        stage_beside(out, bytes);
    }
    out.staged = true;
}

void staged_outputs::stage_in_place(output& out, const std::vector<uint8_t>& bytes) {
    // There is no O_TRUNC, so the old content stays until commit(). O_NONBLOCK keeps the open from
    // hanging if a FIFO has taken the name since add().
    out.in_place_fd = ::open(out.target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (out.in_place_fd < 0) fail(out, errno_text());
    struct stat now {};
    if (::fstat(out.in_place_fd, &now) != 0 || now.st_dev != out.old.st_dev || now.st_ino != out.old.st_ino) {
        discard(out);
        fail(out, "it changed while it was being written");
    }
    // Room for the new bytes now, so that writing them later cannot run out.
    if (!bytes.empty() && ::fallocate(out.in_place_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        // The reason is saved first because the calls in discard() may change errno.
        const std::string why = errno_text();
        discard(out);
        fail(out, why);
    }
    out.in_place_bytes = bytes;
}

void staged_outputs::stage_beside(output& out, const std::vector<uint8_t>& bytes) {
    std::string pattern = directory_of(out.target) + "/." + program_invocation_short_name + "-XXXXXX";
    // mkostemp writes the chosen name into the pattern itself. Being in the target's directory,
    // the file can later be renamed without crossing file systems.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail(out, errno_text());
    out.staging_path = pattern;
    out.cleanup_slot = remove_on_signal(pattern, cleanup_kind::file);

    const mode_t mode = out.exists ? (out.old.st_mode & 07777) : new_file_mode();
    // The old file's owner where we may give it (root may); anyone else's
    // outputs are their own anyway.
    if (out.exists && (out.old.st_uid != ::geteuid() || out.old.st_gid != ::getegid())) {
        [[maybe_unused]] const int owner_kept = ::fchown(fd, out.old.st_uid, out.old.st_gid);
    }
    // The mode is set after the owner, since changing the owner can clear the set-user-ID and
    // set-group-ID bits. The fsync puts the data on disk before commit() gives it the final name.
    bool written = ::fchmod(fd, mode) == 0 && write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    std::string why = written ? "" : errno_text();
    // The descriptor is closed even after a failed write, but then the first error remains the one
    // reported.
    if (::close(fd) != 0 && written) {
        written = false;
        why = errno_text();
    }
    if (!written) {
        discard(out);
        fail(out, why);
    }
}

void staged_outputs::commit() {
    for (const output& out : outputs_) {
        if (!out.staged) throw error("internal: " + out.role + " '" + out.path + "' was never staged");
    }
    const signals_held held;
    // Files written in place first: of all the steps, theirs can still fail.
    for (output& out : outputs_) {
        if (!out.in_place) continue;
        // Overwrites from the start and then cuts the tail: 60 new bytes over 100 old ones fill 0
        // to 59, and the truncation drops the rest.
        if (!write_all(out.in_place_fd, out.in_place_bytes.data(), out.in_place_bytes.size()) ||
            ::ftruncate(out.in_place_fd, static_cast<off_t>(out.in_place_bytes.size())) != 0 ||
            ::fsync(out.in_place_fd) != 0) {
            fail(out, errno_text());
        }
        discard(out);
    }
    std::set<std::string> directories;
    for (output& out : outputs_) {
        if (out.in_place || out.staging_path.empty()) continue;
        if (::rename(out.staging_path.c_str(), out.target.c_str()) != 0) fail(out, errno_text());
        // The staging name no longer exists after the rename. Clearing it makes discard() release
        // the signal slot without unlinking anything.
        out.staging_path.clear();
        discard(out);
        directories.insert(directory_of(out.target));
    }
    // The renames themselves reach the disk.
    for (const std::string& directory : directories) {
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

}  // namespace host
