#include "host/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int slot_count = 32;

// A slot is written whole before `in_use` is set, and `in_use` cleared
// before it is reused, so that the handler never reads half a path.
struct cleanup_slot {
    char path[PATH_MAX];
    volatile sig_atomic_t in_use;
    cleanup_kind kind;
};

cleanup_slot slots[slot_count];
volatile pid_t running_child = 0;
bool handlers_installed = false;

// The entries of a flat directory, read with getdents64: readdir is not
// async-signal-safe.
void remove_directory_contents(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long count = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (count <= 0) break;
        for (long at = 0; at < count;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
            unsigned short length = 0;
            std::memcpy(&length, buffer + at + 16, sizeof length);
            const char* name = buffer + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) ::unlinkat(fd, name, 0);
            at += length;
        }
    }
    ::close(fd);
}

void on_signal(int signal_number) {
    const int saved_errno = errno;
    const pid_t child = running_child;
    if (child > 0) {
        // It may still be writing into the scratch directory.
        ::kill(child, SIGTERM);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (cleanup_slot& slot : slots) {
        if (!slot.in_use) continue;
        if (slot.kind == cleanup_kind::directory) {
            remove_directory_contents(slot.path);
            ::rmdir(slot.path);
        } else {
            ::unlink(slot.path);
        }
    }
    // Die of the signal itself, so that the caller sees how the tool ended.
    ::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    errno = saved_errno;
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : signals) sigaddset(&action.sa_mask, s);  // one cleanup at a time
    for (int s : signals) {
        struct sigaction previous {};
        // A signal ignored by whoever started us stays ignored.
        if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

}  // namespace

int remove_on_signal(const std::string& path, cleanup_kind kind) {
    if (path.size() >= PATH_MAX) return -1;
    install_handlers();
    for (int index = 0; index < slot_count; ++index) {
        cleanup_slot& slot = slots[index];
        if (slot.in_use) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.kind = kind;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.in_use = 1;
        return index;
    }
    return -1;
}

void forget_on_signal(int slot) {
    if (slot >= 0 && slot < slot_count) slots[slot].in_use = 0;
}

void set_running_child(pid_t child) { running_child = child; }

void stop_point(const char* point) {
    const char* wanted = std::getenv("HOST_TOOLS_STOP_AT");
    if (wanted != nullptr && std::strcmp(wanted, point) == 0) ::raise(SIGSTOP);
}

signals_held::signals_held() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : signals) sigaddset(&held, s);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    for (int i = 0; i < 3; ++i) was_blocked_[i] = sigismember(&before, signals[i]) == 1;
}

signals_held::~signals_held() {
    sigset_t release;
    sigemptyset(&release);
    for (int i = 0; i < 3; ++i) {
        if (!was_blocked_[i]) sigaddset(&release, signals[i]);
    }
    ::sigprocmask(SIG_UNBLOCK, &release, nullptr);
}

}  // namespace host
