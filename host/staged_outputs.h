// The outputs of one run of a tool, replaced with care.
//
// - Before anything is written, every output is checked against the inputs
//   and the other outputs, by name and by device and inode: an input is
//   never an output, and no two outputs are one file.
// - A directory, device, FIFO or socket is refused, never replaced.
// - A symlink is written through to the file it names (followed to the
//   end); the link itself stays.
// - Every output is staged first, beside its final place, with the old
//   file's mode and owner (or the umask's mode for a new one) and fsynced;
//   only when all are staged are they put in place. A failure, or SIGINT /
//   SIGTERM / SIGHUP, before that leaves every old file as it was and no
//   staging file behind.
// - An existing file with one link is replaced by a rename. One with more
//   links is written in place, its space reserved while staging, since a
//   rename would split it from its other names.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/files.h"

namespace host {

class staged_outputs {
public:
    staged_outputs() = default;
    ~staged_outputs();  // removes whatever was staged and not put in place
    staged_outputs(const staged_outputs&) = delete;
    staged_outputs& operator=(const staged_outputs&) = delete;

    // An input that no output may be; `role` names it ("the kernel image").
    void add_input(const input_file& input, const std::string& role);

    // An output, named `role` in messages ("OUTPUT", "--raw"), checked as
    // above; returns its index for stage(). Throws host::error.
    size_t add(const std::string& path, const std::string& role);

    // Writes output `index`'s bytes to its staging file (or, for a file
    // written in place, reserves their space). Throws host::error.
    void stage(size_t index, const std::vector<uint8_t>& bytes);

    // Puts every staged output in place, with the signals above held off
    // until all are. Throws host::error.
    void commit();

private:
    struct input {
        std::string path;
        std::string role;
        file_identity identity;
    };
    struct output {
        std::string path;    // as given
        std::string role;
        std::string target;  // where the bytes go, symlinks followed
        std::string key;     // the target by its directory's real path
        bool exists = false;
        struct stat old {};  // the target's, when it exists
        bool in_place = false;
        bool staged = false;
        std::string staging_path;
        int cleanup_slot = -1;
        int in_place_fd = -1;
        std::vector<uint8_t> in_place_bytes;
    };

    [[noreturn]] static void fail(const output& out, const std::string& reason);
    void stage_in_place(output& out, const std::vector<uint8_t>& bytes);
    void stage_beside(output& out, const std::vector<uint8_t>& bytes);
    void discard(output& out);

    std::vector<input> inputs_;
    std::vector<output> outputs_;
};

}  // namespace host
