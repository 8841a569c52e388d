/*
 * Makes a uniquely named directory that lasts as long as its object and is registered for removal
 * on a signal in the meantime.
 */
#include "host/scratch_directory.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/files.h"
#include "host/host_error.h"
#include "host/signal_cleanup.h"

namespace host {

std::string temporary_directory() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

scratch_directory::scratch_directory() {
    const std::string base = temporary_directory();
    std::string pattern = base + "/" + program_invocation_short_name + "-XXXXXX";
    // mkdtemp overwrites the X characters in place, so `pattern` holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw error("cannot make a scratch directory in '" + base + "': " + errno_text());
    }
    directory_ = pattern;
    cleanup_slot_ = remove_on_signal(directory_, cleanup_kind::directory);
}

scratch_directory::~scratch_directory() {
    forget_on_signal(cleanup_slot_);
    std::error_code ignored;
    // The error_code overload drops a failed removal instead of throwing, which would end the
    // program from a destructor.
    std::filesystem::remove_all(directory_, ignored);
}

std::vector<std::string> scratch_directory::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace host
