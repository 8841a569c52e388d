/*
 * Runs child programs and waits for them. Both run_checked and run_captured go through
 * spawn_and_wait, which hands back the raw wait status: the first throws unless it means exit 0,
 * the second returns it decoded with the captured text. Captured output travels through files in a
 * scratch directory that lives only as long as the call.
 */
#include "host/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "host/files.h"
#include "host/host_error.h"
#include "host/scratch_directory.h"
#include "host/signal_cleanup.h"

extern char** environ;

namespace host {
namespace {

// Starts the program and waits for it; returns its wait status.
int spawn_and_wait(const std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions,
                   char* const* environment = environ) {
    if (arguments.empty()) throw error("no program to run");
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must stay unchanged until the spawn
    // returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawn_error = ::posix_spawn(&child, argv[0], actions, nullptr, argv.data(), environment);
    // posix_spawn returns its error number rather than setting errno, so errno_text would not
    // serve here.
    if (spawn_error != 0) throw error("cannot run " + arguments[0] + ": " + std::strerror(spawn_error));
    set_running_child(child);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            set_running_child(0);
            throw error("lost " + arguments[0] + ": " + errno_text());
        }
    }
    // Once the child is reaped its process number may be reused, so it must not stay registered;
    // the failure path above resets it too.
    set_running_child(0);
    return status;
}

}  // namespace

void run_checked(const std::vector<std::string>& arguments) {
    const int status = spawn_and_wait(arguments, nullptr);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status));
        throw error(arguments[0] + " failed (" + how + ")");
    }
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The name keeps its '=', so a change to "PATH=" does not also drop a variable such as
        // "PATHEXT=".
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& change : changes) replaced = replaced || change.compare(0, name.size(), name) == 0;
        if (!replaced) result.push_back(variable);
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

program_result run_captured(const std::vector<std::string>& arguments, const run_setup& setup) {
    // Into files rather than pipes, so that a child that writes much to both
    // never waits on a full pipe.
    const scratch_directory capture;
    const std::string out_path = capture.path("out");
    const std::string err_path = capture.path("err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string& stdout_path = setup.stdout_path.empty() ? out_path : setup.stdout_path;
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> environment = environment_with(setup.environment);
    std::vector<char*> envp;
    // These pointers lead into `environment`, which must not change before the spawn is done.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int status = 0;
    try {
        status = spawn_and_wait(arguments, &actions, envp.data());
    } catch (...) {
        // The actions object is plain C data with no destructor, so it is released by hand on both
        // ways out.
        posix_spawn_file_actions_destroy(&actions);
        throw;
    }
    posix_spawn_file_actions_destroy(&actions);

    const auto text = [](const std::string& path) {
        const std::vector<uint8_t> bytes = read_file(path, "captured output");
        return std::string(bytes.begin(), bytes.end());
    };
    // With a stdout_path the child never creates the "out" file, and reading it would throw. Both
    // texts are read before `capture` is destroyed and its directory removed.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, setup.stdout_path.empty() ? text(out_path) : "",
            text(err_path)};
}

}  // namespace host
