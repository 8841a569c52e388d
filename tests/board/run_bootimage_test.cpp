// run-bootimage: the console bytes raw on stdout, one summary line on
// stderr, and an exit status for each way a boot ends.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

#include "tests/board/test_files.h"

namespace {

struct tool_run {
    int status;
    std::string out;
    std::string err;
};

tool_run run_tool(const std::vector<std::string>& args) {
    board_test::scratch_directory scratch;
    const std::string out_path = scratch.file("stdout");
    const std::string err_path = scratch.file("stderr");
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv = {const_cast<char*>(RUN_BOOTIMAGE)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(RUN_BOOTIMAGE, argv.data());
        _exit(127);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    auto text = [](const std::string& path) {
        const std::vector<uint8_t> bytes = board_test::read_file(path);
        return std::string(bytes.begin(), bytes.end());
    };
    return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, text(out_path), text(err_path)};
}

struct tool_case {
    std::vector<std::string> args;
    int status;
    std::string out;
    const char* err;  // the whole of stderr, as a regular expression
};

TEST(RunBootimage, ReportsEachEndOfABoot) {
    const std::string handoff = board_test::image_path("handoff");
    const std::vector<tool_case> cases = {
        {{handoff}, 0, "LK",
         "run-bootimage: kernel started at 0x80060000 after [0-9]+ instructions; it halted at 0x800600.. after "
         "[0-9]+ instructions in all\n"},
        {{"--no-kernel", handoff}, 0, "L", "run-bootimage: kernel started at 0x80060000 after [0-9]+ instructions\n"},
        {{"--a0", "1", "--a1", "0x2", "--a2", "4294967295", "--a3", "0xDEADbeef",
          board_test::image_path("sample_boot")},
         0, "LSample kernel: a0=00000001 a1=00000002 a2=ffffffff a3=deadbeef sp=81cce7f0\n\r",
         "run-bootimage: kernel started at 0x80060000 after [0-9]+ instructions; it halted .*\n"},
        {{board_test::image_path("halt")}, 1, "H", "run-bootimage: loader halted at 0x8006000c after 5 instructions\n"},
        {{"--max-instructions", "1000", board_test::image_path("hang")}, 2, "",
         "run-bootimage: no hand-off or halt within 1000 instructions\n"},
        {{board_test::image_path("fault")}, 3, "", "run-bootimage: fault after [0-9]+ instructions: .*break.*\n"},
    };
    for (const tool_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const tool_run run = run_tool(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
    }
}

TEST(RunBootimage, RefusesBadUsageAndBadFilesWithOneLine) {
    board_test::scratch_directory scratch;
    const std::string text_file = scratch.file("not-an-elf");
    board_test::write_file(text_file, {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string image = board_test::image_path("halt");
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{}, "no boot image given"},
        {{"--a4", "1", image}, "unknown option --a4"},
        {{image, "--a0"}, "--a0 needs a value"},
        {{"--a0", "0x100000000", image}, "--a0 takes a number"},
        {{"--a1", "-1", image}, "--a1 takes a number"},
        {{"--a2", "12z", image}, "--a2 takes a number"},
        {{"--max-instructions", "0", image}, "at least 1"},
        {{image, image}, "one boot image only"},
        {{scratch.file("missing.elf")}, "cannot open"},
        {{text_file}, "not an ELF file"},
    };
    for (const auto& [args, says] : cases) {
        SCOPED_TRACE(says);
        const tool_run run = run_tool(args);
        EXPECT_EQ(run.status, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("run-bootimage: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

}  // namespace
