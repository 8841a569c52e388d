// Inputs: regular files only, refused at once (before any read, without
// blocking) when they are anything else or too large, each refusal naming
// the file and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/files.h"
#include "host/host_error.h"
#include "host/scratch_directory.h"

namespace {

// Returns the message of the host::error that read_file throws, or an empty string when the read
// succeeds. As each expected message has text, an accepted file fails the comparison. Other
// exceptions pass through and fail the test.
std::string refusal_of(const std::string& path, uint64_t limit) {
    try {
        host::read_file(path, "kernel image", limit);
    } catch (const host::error& error) {
        return error.what();
    }
    return "";
}

TEST(read_file, refuses_what_is_not_a_whole_regular_file) {
    const host::scratch_directory dir;
    host::write_file(dir.path("small"), {1, 2, 3});
    std::filesystem::create_directory(dir.path("folder"));
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    // Sparse: its size is there at once, its bytes would take 6 GB to read.
    host::write_file(dir.path("huge"), {});
    ASSERT_EQ(::truncate(dir.path("huge").c_str(), 6'000'000'000), 0);

    // The limit matters only in the last two rows; the others must be refused for their kind, or
    // for not being there, whatever the limit.
    const struct {
        std::string path;
        uint64_t limit;
        std::string message;
    } cases[] = {
        {dir.path("missing"), 100, "cannot read kernel image '" + dir.path("missing") + "': No such file or directory"},
        {dir.path("folder"), 100, "cannot read kernel image '" + dir.path("folder") + "': not a regular file (a directory)"},
        {dir.path("fifo"), 100, "cannot read kernel image '" + dir.path("fifo") + "': not a regular file (a FIFO)"},
        {"/dev/zero", 100, "cannot read kernel image '/dev/zero': not a regular file (a character device)"},
        {dir.path("huge"), 24772608,
         "cannot read kernel image '" + dir.path("huge") + "': it is 6,000,000,000 bytes, more than the 24,772,608 read at most"},
        {dir.path("small"), 2, "cannot read kernel image '" + dir.path("small") + "': it is 3 bytes, more than the 2 read at most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(refusal_of(c.path, c.limit), c.message);
    }
    // The limit is inclusive: the 3-byte file refused above at 2 is read at 3.
    EXPECT_EQ(host::read_file(dir.path("small"), "kernel image", 3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(input_file, gives_size_and_identity_before_reading) {
    const host::scratch_directory dir;
    host::write_file(dir.path("a"), std::vector<uint8_t>(70000, 0x5A));
    // A hard link gives one file a second name, so the two paths differ while the file behind them
    // is the same.
    ASSERT_EQ(::link(dir.path("a").c_str(), dir.path("b").c_str()), 0);
    const host::input_file a(dir.path("a"), "input");
    const host::input_file b(dir.path("b"), "input");
    // Size and identity are asked for before read_all, so they must be known from opening the file
    // alone.
    EXPECT_EQ(a.size(), 70000u);
    EXPECT_TRUE(a.identity() == b.identity()) << "two names of one file";
    EXPECT_EQ(a.read_all(), std::vector<uint8_t>(70000, 0x5A));
}

}  // namespace
