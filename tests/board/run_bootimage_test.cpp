// run-bootimage: the console bytes raw on stdout, one summary line on
// stderr, and an exit status for each way a boot ends.
#include <gtest/gtest.h>

#include <regex>

#include "tests/board/test_files.h"
#include "tests/support/test_support.h"

namespace {

using test_support::program_result;

program_result run_tool(const std::vector<std::string>& args) {
    std::vector<std::string> command{RUN_BOOTIMAGE};
    command.insert(command.end(), args.begin(), args.end());
    return test_support::run(command);
}

struct tool_case {
    std::vector<std::string> args;
    int status;
    std::string out;
    const char* err;  // the whole of stderr, as a regular expression
};

TEST(run_bootimage, reports_each_end_of_a_boot) {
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
        const program_result run = run_tool(c.args);
        EXPECT_EQ(run.exit_code, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
    }
}

TEST(run_bootimage, refuses_bad_usage_and_bad_files_with_one_line) {
    test_support::scratch_directory scratch;
    const std::string text_file = scratch.path("not-an-elf");
    test_support::write_file(text_file, {'h', 'e', 'l', 'l', 'o', '\n'});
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
        {{scratch.path("missing.elf")}, "cannot open"},
        {{text_file}, "not an ELF file"},
    };
    for (const auto& [args, says] : cases) {
        SCOPED_TRACE(says);
        const program_result run = run_tool(args);
        EXPECT_EQ(run.exit_code, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("run-bootimage: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

}  // namespace
