/*
 * Starts a child process, blocks until it ends and turns everything but exit status 0 into a
 * refusal.
 */
#include "image/run_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "image/tool_error.h"

extern char** environ;

namespace mkbootimage {

void run_program(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow the strings' own buffers, so `arguments` must stay unchanged until the
    // spawn.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno, and takes argv[0] as a path
    // without searching PATH.
    const int spawn_error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawn_error != 0) throw refusal("cannot run " + arguments[0] + ": " + std::strerror(spawn_error));

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // EINTR means a signal interrupted the wait, so it is repeated.
        if (errno != EINTR) throw refusal("lost " + arguments[0] + ": " + std::strerror(errno));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status));
        throw refusal(arguments[0] + " failed (" + how + ")");
    }
}

}  // namespace mkbootimage
