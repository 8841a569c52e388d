// What mkbootimage does with the paths it is given: an input is never an
// output, no two outputs are one file, nothing but a regular file is ever
// written or replaced, large or odd inputs are refused at once, existing
// outputs keep their links, mode and other names, and a failure, a full
// standard output or a signal leaves every old file as it was.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "tool_fixture.h"

namespace image_test {
namespace {

namespace fs = std::filesystem;

// A directory's regular files and links with what they hold or point to,
// and the kind of everything else: a run that must change nothing leaves
// this the same.
std::map<std::string, std::string> snapshot(const std::string& directory) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string what = std::to_string(info.st_mode) + "/" + std::to_string(info.st_ino) + ":";
        if (S_ISLNK(info.st_mode)) {
            what += fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(info.st_mode) && info.st_size < (1 << 20)) {
            const std::vector<uint8_t> bytes = host::read_file(entry.path().string());
            what += std::string(bytes.begin(), bytes.end());
        }
        seen[name] = what;
    }
    return seen;
}

std::vector<uint8_t> kernel_bytes() { return std::vector<uint8_t>(3000, 0x42); }

struct path_case {
    const char* name;
    std::function<bool(const std::string& dir)> setup;  // false: not possible here (skip)
    std::vector<std::string> arguments;                 // D/ stands for the scratch directory
    const char* message;
};

void make_file(const std::string& path, size_t size = 10) { host::write_file(path, std::vector<uint8_t>(size, 0x33)); }
bool sparse(const std::string& path, off_t size) {
    make_file(path, 0);
    return ::truncate(path.c_str(), size) == 0;
}

const std::vector<path_case>& refused_paths() {
    static const std::vector<path_case> cases = {
        {"output_is_a_character_device", [](const std::string& d) { return ::mknod((d + "/nul").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         {"D/k.bin", "D/nul"}, "cannot write OUTPUT 'D/nul': not a regular file (a character device)"},
        {"output_links_to_dev_null", [](const std::string& d) { return ::symlink("/dev/null", (d + "/null").c_str()) == 0; },
         {"D/k.bin", "D/null"}, "cannot write OUTPUT 'D/null': not a regular file (a character device)"},
        {"output_is_a_fifo", [](const std::string& d) { return ::mkfifo((d + "/fifo").c_str(), 0600) == 0; },
         {"D/k.bin", "D/fifo"}, "cannot write OUTPUT 'D/fifo': not a regular file (a FIFO)"},
        {"raw_is_a_fifo", [](const std::string& d) { return ::mkfifo((d + "/fifo").c_str(), 0600) == 0; },
         {"--raw", "D/fifo", "D/k.bin", "D/o.elf"}, "cannot write --raw 'D/fifo': not a regular file (a FIFO)"},
        {"output_is_the_kernel", nullptr, {"D/k.bin", "D/k.bin"},
         "cannot write OUTPUT 'D/k.bin': it is the input kernel image 'D/k.bin' itself"},
        {"output_is_the_stream", nullptr, {"--stream", "--no-check", "D/k.bin", "D/k.bin"},
         "cannot write OUTPUT 'D/k.bin': it is the input stream 'D/k.bin' itself"},
        {"raw_is_the_kernel", nullptr, {"--raw", "D/k.bin", "D/k.bin", "D/o.elf"},
         "cannot write --raw 'D/k.bin': it is the input kernel image 'D/k.bin' itself"},
        {"output_is_a_hard_link_of_the_kernel", [](const std::string& d) { return ::link((d + "/k.bin").c_str(), (d + "/k2").c_str()) == 0; },
         {"D/k.bin", "D/k2"}, "cannot write OUTPUT 'D/k2': it is the input kernel image 'D/k.bin' itself"},
        {"output_is_a_symlink_to_the_kernel", [](const std::string& d) { return ::symlink("k.bin", (d + "/kl").c_str()) == 0; },
         {"D/k.bin", "D/kl"}, "cannot write OUTPUT 'D/kl': it is the input kernel image 'D/k.bin' itself"},
        {"raw_and_loader_elf_are_one_file", nullptr, {"--raw", "D/x", "--loader-elf", "D/x", "D/k.bin", "D/y.elf"},
         "cannot write --loader-elf 'D/x': it is the same file as --raw 'D/x'"},
        {"raw_is_the_output", nullptr, {"--raw", "D/y.elf", "D/k.bin", "D/y.elf"},
         "cannot write --raw 'D/y.elf': it is the same file as OUTPUT 'D/y.elf'"},
        {"raw_is_the_output_by_another_name", nullptr, {"--raw", "D/./y.elf", "D/k.bin", "D/y.elf"},
         "cannot write --raw 'D/./y.elf': it is the same file as OUTPUT 'D/y.elf'"},
        {"loader_elf_is_the_existing_output_by_a_link", [](const std::string& d) { make_file(d + "/y.elf"); return ::symlink("y.elf", (d + "/yl").c_str()) == 0; },
         {"--loader-elf", "D/yl", "D/k.bin", "D/y.elf"}, "cannot write --loader-elf 'D/yl': it is the same file as OUTPUT 'D/y.elf'"},
        {"output_is_a_directory", [](const std::string& d) { return fs::create_directory(d + "/outdir"); },
         {"--raw", "D/r.bin", "--loader-elf", "D/l.elf", "D/k.bin", "D/outdir"}, "cannot write OUTPUT 'D/outdir': it is a directory"},
        {"kernel_of_6_gb", [](const std::string& d) { return sparse(d + "/huge", 6'000'000'000); },
         {"D/huge", "D/o.elf"}, "kernel image is 6,000,000,000 bytes; the kernel window holds 24,772,608"},
        {"stream_of_6_gb", [](const std::string& d) { return sparse(d + "/huge", 6'000'000'000); },
         {"--stream", "D/huge", "D/o.elf"}, "stream is 6,000,000,000 bytes; the raw loader image around it would overlap"},
        {"kernel_is_a_fifo", [](const std::string& d) { return ::mkfifo((d + "/fifo").c_str(), 0600) == 0; },
         {"D/fifo", "D/o.elf"}, "cannot read kernel image 'D/fifo': not a regular file (a FIFO)"},
        {"stream_is_a_fifo", [](const std::string& d) { return ::mkfifo((d + "/fifo").c_str(), 0600) == 0; },
         {"--stream", "D/fifo", "D/o.elf"}, "cannot read stream 'D/fifo': not a regular file (a FIFO)"},
        {"kernel_is_dev_zero", nullptr, {"/dev/zero", "D/o.elf"}, "cannot read kernel image '/dev/zero': not a regular file (a character device)"},
        {"empty_stream_without_checks", [](const std::string& d) { make_file(d + "/empty", 0); return true; },
         {"--stream", "--no-check", "D/empty", "D/o.elf"}, "stream 'D/empty' is empty; even under --no-check an image carries a stream"},
    };
    return cases;
}

std::string expand(const std::string& text, const std::string& dir) {
    std::string expanded = text;
    for (size_t at = expanded.find("D/"); at != std::string::npos; at = expanded.find("D/", at + dir.size())) {
        if (at > 0 && expanded[at - 1] != '\'' && expanded[at - 1] != ' ') continue;
        expanded.replace(at, 1, dir);
    }
    return expanded;
}

class mkbootimage_paths : public testing::Test {
protected:
    host::scratch_directory dir;
    void SetUp() override { host::write_file(dir.path("k.bin"), kernel_bytes()); }
    std::vector<std::string> arguments(const std::vector<std::string>& given) const {
        std::vector<std::string> expanded;
        for (const std::string& argument : given) expanded.push_back(expand(argument, dir.directory()));
        return expanded;
    }
};

TEST_F(mkbootimage_paths, refuses_with_one_line_and_changes_nothing) {
    for (const path_case& c : refused_paths()) {
        SCOPED_TRACE(c.name);
        const host::scratch_directory own;
        host::write_file(own.path("k.bin"), kernel_bytes());
        if (c.setup && !c.setup(own.directory())) continue;  // mknod needs root
        const auto before = snapshot(own.directory());
        std::vector<std::string> expanded;
        for (const std::string& argument : c.arguments) expanded.push_back(expand(argument, own.directory()));
        const host::program_result result = mkbootimage(expanded);
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_EQ(result.err.rfind("mkbootimage: " + expand(c.message, own.directory()), 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(snapshot(own.directory()), before);
    }
}

TEST_F(mkbootimage_paths, names_an_unusable_scratch_directory) {
    make_file(dir.path("not-a-directory"));
    const host::program_result result =
        mkbootimage(arguments({"D/k.bin", "D/o.elf"}), {{"TMPDIR=" + dir.path("not-a-directory")}, ""});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "mkbootimage: cannot make a scratch directory in '" + dir.path("not-a-directory") +
                              "': Not a directory\n");
    EXPECT_FALSE(fs::exists(dir.path("o.elf")));
}

// An existing output keeps what makes it the user's file: a symlink stays a
// symlink and its target gets the image, the mode stays, and a file of
// several names has the image under all of them.
TEST_F(mkbootimage_paths, keeps_links_mode_and_other_names_of_an_output) {
    ASSERT_EQ(mkbootimage(arguments({"D/k.bin", "D/expected.elf"})).exit_code, 0);
    const std::vector<uint8_t> image = host::read_file(dir.path("expected.elf"));

    make_file(dir.path("target"));
    ASSERT_EQ(::chmod(dir.path("target").c_str(), 0751), 0);
    ASSERT_EQ(::symlink("target", dir.path("link").c_str()), 0);
    make_file(dir.path("private"));
    ASSERT_EQ(::chmod(dir.path("private").c_str(), 0600), 0);
    make_file(dir.path("h1"));
    ASSERT_EQ(::link(dir.path("h1").c_str(), dir.path("h2").c_str()), 0);
    ASSERT_EQ(::symlink("new-target", dir.path("dangling").c_str()), 0);

    const struct {
        const char* output;
        const char* holder;  // where the image must end up
        mode_t mode;         // 0: the umask's
    } cases[] = {
        {"link", "target", 0751},
        {"private", "private", 0600},
        {"h1", "h2", 0},
        {"dangling", "new-target", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const host::program_result result = mkbootimage(arguments({"D/k.bin", std::string("D/") + c.output}));
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(host::read_file(dir.path(c.holder)), image);
        struct stat info {};
        ASSERT_EQ(::stat(dir.path(c.holder).c_str(), &info), 0);
        if (c.mode != 0) {
            EXPECT_EQ(info.st_mode & 07777, c.mode);
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir.path("link")));
    EXPECT_TRUE(fs::is_symlink(dir.path("dangling")));
    struct stat one {}, other {};
    ::stat(dir.path("h1").c_str(), &one);
    ::stat(dir.path("h2").c_str(), &other);
    EXPECT_EQ(one.st_ino, other.st_ino) << "still one file of two names";
    EXPECT_EQ(one.st_nlink, 2u);
    for (const std::string& name : dir.entries()) EXPECT_NE(name.rfind(".mkbootimage-", 0), 0u) << name;
}

TEST_F(mkbootimage_paths, a_full_standard_output_is_an_error) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--map", "D/k.bin", "D/o.elf"}, "mkbootimage: cannot write the memory map to standard output: No space left on device\n"},
        {{"--help"}, "mkbootimage: cannot write the help text to standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto before = snapshot(dir.directory());
        const host::program_result result = mkbootimage(arguments(c.arguments), {{}, "/dev/full"});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(snapshot(dir.directory()), before) << "a failed run writes no output";
    }
}

// mkbootimage under a signal, at a known place: the test hook makes it stop
// itself there (SIGSTOP), the test sends the signal and lets it go on.
pid_t start_stopped(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<std::string> command{test_support::mkbootimage_path};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = host::environment_with(environment);
    std::vector<char*> envp;
    for (std::string& variable : env) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start mkbootimage");
    return pid;
}

TEST_F(mkbootimage_paths, a_signal_leaves_no_staging_file_and_no_scratch_directory) {
    const struct {
        const char* point;
        int signal;
    } cases[] = {{"link", SIGINT}, {"link", SIGTERM}, {"commit", SIGINT}, {"commit", SIGTERM}, {"commit", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.point) + " " + strsignal(c.signal));
        const host::scratch_directory own;
        fs::create_directory(own.path("tmp"));
        host::write_file(own.path("k.bin"), kernel_bytes());
        make_file(own.path("o.elf"));
        const auto before = snapshot(own.directory());

        const pid_t pid = start_stopped({"--raw", own.path("r.bin"), "--loader-elf", own.path("l.elf"),
                                         own.path("k.bin"), own.path("o.elf")},
                                        {std::string("HOST_TOOLS_STOP_AT=") + c.point, "TMPDIR=" + own.path("tmp")});
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "stops at " << c.point;
        if (std::string(c.point) == "commit") {
            EXPECT_EQ(std::count_if(fs::directory_iterator(own.directory()), fs::directory_iterator(),
                                    [](const fs::directory_entry& e) {
                                        return e.path().filename().string().rfind(".mkbootimage-", 0) == 0;
                                    }),
                      3)
                << "three outputs staged";
        } else {
            EXPECT_FALSE(fs::is_empty(own.path("tmp"))) << "the scratch directory is there";
        }
        ::kill(pid, c.signal);
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "dies of the signal: " << status;
        EXPECT_TRUE(fs::is_empty(own.path("tmp"))) << "no scratch directory left";
        EXPECT_EQ(snapshot(own.directory()), before) << "the old files as they were, nothing staged left";
    }
}

}  // namespace
}  // namespace image_test
