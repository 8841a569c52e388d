// run-bootimage: the console bytes raw on stdout, one summary line on
// stderr, and an exit status for each way a boot ends.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "tests/board/test_files.h"
#include "host/files.h"
#include "host/process.h"
#include "host/scratch_directory.h"

namespace {

using host::program_result;

// Runs the tool with these arguments and returns its captured output and exit code; the setup is
// passed on unchanged, and by default changes nothing here.
program_result run_tool(const std::vector<std::string>& args, const host::run_setup& setup = {}) {
    std::vector<std::string> command{RUN_BOOTIMAGE};
    command.insert(command.end(), args.begin(), args.end());
    return host::run_captured(command, setup);
}

struct tool_case {
    // The boot image comes last in each case, since args.back() labels the failures; an empty list
    // would have no last element.
    std::vector<std::string> args;
    int status;
    std::string out;
    const char* err;  // the whole of stderr, as a regular expression
};

// Status 0 means that the kernel was started, 1 that the loader halted first, 2 that the
// instruction limit ran out and 3 a fault. With --no-kernel the run ends at the hand-off, so the L
// printed before it appears but not the kernel's K.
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
        // regex_match() must cover the whole of stderr, and a dot does not match a newline, so an
        // extra line fails the test even where the pattern has \".*\".
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
    }
}

TEST(run_bootimage, refuses_bad_usage_and_bad_files_with_one_line) {
    host::scratch_directory scratch;
    const std::string text_file = scratch.path("not-an-elf");
    // A readable regular file, so it gets past the checks on the kind of file and is refused for
    // its contents.
    host::write_file(text_file, {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string image = board_test::image_path("halt");
    std::filesystem::create_directory(scratch.path("d.elf"));
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test rather than produce an error.
    ASSERT_EQ(::mkfifo(scratch.path("fifo").c_str(), 0600), 0);
    host::write_file(scratch.path("huge"), {});
    // Extending an empty file with truncate() normally leaves a hole, so the 6,000,000,000 bytes
    // take up next to no disk space. The size also exceeds 32 bits, where a narrowed size would
    // come out as 1,705,032,704.
    ASSERT_EQ(::truncate(scratch.path("huge").c_str(), 6'000'000'000), 0);
    // The number cases are ones that the strtoul() family would let through: it skips leading
    // blanks, accepts a minus sign and stops at the first bad character. 0x100000000 is one more
    // than a 32-bit register holds.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no boot image given"},
        {{"--a4", "1", image}, "unknown option --a4"},
        {{image, "--a0"}, "--a0 needs a value"},
        {{"--a0", "0x100000000", image}, "--a0 takes a number"},
        {{"--a1", "-1", image}, "--a1 takes a number"},
        {{"--a2", "12z", image}, "--a2 takes a number"},
        {{"--max-instructions", "0", image}, "at least 1"},
        {{"--a0", " 1", image}, "--a0 takes a number from 0 to 4294967295, not ' 1'"},
        {{"--a0", "0x 1", image}, "--a0 takes a number from 0 to 4294967295, not '0x 1'"},
        {{"--a3", "0x0x1", image}, "--a3 takes a number from 0 to 4294967295, not '0x0x1'"},
        {{"--max-instructions", " -1", image}, "--max-instructions takes a number from 0 to 18446744073709551615, not ' -1'"},
        {{scratch.path("d.elf")}, "cannot read ELF file '" + scratch.path("d.elf") + "': not a regular file (a directory)"},
        {{scratch.path("fifo")}, "cannot read ELF file '" + scratch.path("fifo") + "': not a regular file (a FIFO)"},
        {{"/dev/zero"}, "cannot read ELF file '/dev/zero': not a regular file (a character device)"},
        {{scratch.path("huge")}, "cannot read ELF file '" + scratch.path("huge") +
                                     "': it is 6,000,000,000 bytes, more than the 536,870,912 read at most"},
        {{image, image}, "one boot image only"},
        {{scratch.path("missing.elf")}, "cannot read ELF file '" + scratch.path("missing.elf") + "': No such file or directory"},
        {{text_file}, "not an ELF file"},
    };
    for (const auto& [args, says] : cases) {
        // The expected text is the label here, not args.back(), because the first case has no
        // arguments.
        SCOPED_TRACE(says);
        const program_result run = run_tool(args);
        EXPECT_EQ(run.exit_code, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("run-bootimage: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        // Exactly one newline, so neither a usage text nor a second message may follow the error.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// --help, on standard output; the console or the help lost to a full disk
// is an error of its own (74), whatever the boot did.
TEST(run_bootimage, helps_and_reports_a_lost_console) {
    const program_result help = run_tool({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: run-bootimage [options] BOOT_IMAGE\n", 0), 0u) << help.out;
    // Samples of the help text: an option, and two of the exit statuses that these tests rely on.
    for (const char* documented : {"--max-instructions N", "64 a bad command line", "74\nthe console"}) {
        EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
    }
    EXPECT_EQ(help.err, "");

    // The hand-off case would exit with 0 if its console were written. Its summary line is still
    // expected, ahead of the write error, but the status becomes 74.
    const struct {
        std::vector<std::string> args;
        const char* err;  // as a regular expression
    } cases[] = {
        {{"--help"}, "run-bootimage: cannot write the help text to standard output: No space left on device\n"},
        {{board_test::image_path("handoff")},
         "run-bootimage: kernel started at .*\nrun-bootimage: cannot write the console to standard output: No space "
         "left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The second member of the setup names where standard output goes. Writes to /dev/full
        // fail with \"No space left on device\", which stands in for a full disk.
        const program_result run = run_tool(c.args, {{}, "/dev/full"});
        EXPECT_EQ(run.exit_code, 74);
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
    }
}

}  // namespace
