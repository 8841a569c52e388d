// What a host tool leaves behind when SIGINT, SIGTERM or SIGHUP stops it:
// nothing. Staging files and scratch directories are registered here while
// they exist; the signal handler stops the program the tool is waiting for,
// removes them all and lets the signal end the process (a non-zero exit).
// The handler uses async-signal-safe calls only, over fixed storage.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

enum class cleanup_kind { file, directory };

// Registers a path to remove on a signal and returns its slot, or -1 when
// every slot is taken (the path is then left to the normal cleanup). The
// first registration installs the handlers.
int remove_on_signal(const std::string& path, cleanup_kind kind);

// Forgets a slot from remove_on_signal (-1 is ignored).
void forget_on_signal(int slot);

// The child that a signal should stop before the cleanup (0: none).
void set_running_child(pid_t child);

// While one lives, the three signals wait (they are blocked), so that a
// group of renames is never cut in half; a signal that came meanwhile is
// taken when the last one goes.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    bool was_blocked_[3];
};

// For the tests of all this: where $HOST_TOOLS_STOP_AT names `point`, the
// tool stops itself there (SIGSTOP), so that a test can send its signal at a
// known place instead of after a guessed delay. Nothing else changes.
void stop_point(const char* point);

}  // namespace host
