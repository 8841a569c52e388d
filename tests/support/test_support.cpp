/*
 * Gives tests a temporary directory, whole-file reads and writes, and a way to run a program and
 * collect its output. The last builds on the others: the child writes into two files in a scratch
 * directory, and they are read back once it has ended. That directory lives until run returns, so
 * its removal comes after the text is copied into the result.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace test_support {

scratch_directory::scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the buffer must be writable and holds the
    // real name only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory: " + std::string(std::strerror(errno)));
    }
    directory_ = pattern;
}

scratch_directory::~scratch_directory() {
    // With an error code, a failed removal is dropped instead of thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::vector<std::string> scratch_directory::entries() const {
    std::vector<std::string> names;
    // The iteration order is unspecified, so sort the names before comparing them with a list.
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();  // flushes: a failure to write the last bytes shows here too
    if (!out) throw std::runtime_error("cannot write " + path);
}

program_result run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) throw std::runtime_error("run: no program given");
    // Into files rather than pipes, so that a child that writes much to both
    // never waits on a full pipe.
    const scratch_directory capture;
    const std::string out_path = capture.path("out");
    const std::string err_path = capture.path("err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // These pointers borrow from arguments, which must outlive the spawn; the null after them ends
    // the list.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn returns the error number itself, so the message uses that and not errno.
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(failed));
    int status = 0;
    // A signal can interrupt the wait; only then is it repeated.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + arguments[0]);
    }

    const auto text = [](const std::string& path) {
        const std::vector<uint8_t> bytes = read_file(path);
        return std::string(bytes.begin(), bytes.end());
    };
    // An exit with 3 gives 3, while death by a signal gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out_path), text(err_path)};
}

}  // namespace test_support
