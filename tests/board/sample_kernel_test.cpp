// The sample kernel, entered directly at its load address as the loader
// would enter it: one line with the registers it was given, sent with
// 32-bit accesses and a poll before each store, then a halt.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/board/test_files.h"
#include "host/files.h"

namespace {

constexpr uint32_t kernel_load_address = 0x80060000;

struct entry_case {
    std::array<uint32_t, 4> a;
    uint32_t sp;
    const char* line;
};

TEST(sample_kernel, prints_the_registers_it_was_entered_with) {
    const std::vector<uint8_t> image = host::read_file(SAMPLE_KERNEL_BIN);
    ASSERT_GT(image.size(), 1024u);
    EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 1024, [](uint8_t b) { return b == 0; }))
        << "256 zero words first";
    const board::elf_file elf = board::read_elf(SAMPLE_KERNEL_ELF);

    for (const entry_case& c : {
             entry_case{{0, 0x12345678, 0x89abcdef, 0xFFFFFFFF}, 0x81cce7f0,
                        "Sample kernel: a0=00000000 a1=12345678 a2=89abcdef a3=ffffffff sp=81cce7f0\n\r"},
             {{0xFFFFFFFF, 1, 0x80000000, 0x0000abcd}, 0x80ffff00,
              "Sample kernel: a0=ffffffff a1=00000001 a2=80000000 a3=0000abcd sp=80ffff00\n\r"},
         }) {
        SCOPED_TRACE(c.line);
        board::emulated_board board;
        board.write_memory(kernel_load_address, image.data(), image.size());
        const board::run_result result = board.call_address(
            kernel_load_address, std::vector<uint32_t>(c.a.begin(), c.a.end()), 1'000'000, c.sp);
        ASSERT_EQ(result.reason, board::stop_reason::halted) << result.fault;
        EXPECT_EQ(result.pc, elf.symbols.at("halt"));
        EXPECT_EQ(board.uart_output(), c.line);

        // Every access a word; before each store a status load that showed
        // the transmit register empty.
        bool empty_seen = false;
        for (const board::uart_access& access : board.uart_log()) {
            EXPECT_EQ(access.width, 4u);
            if (access.is_store) {
                EXPECT_EQ(access.offset, 0x00u);
                EXPECT_TRUE(empty_seen) << "a store without a poll before it";
                empty_seen = false;
            } else {
                EXPECT_EQ(access.offset, 0x14u);
                empty_seen = (access.value & 0x20) != 0;
            }
        }
    }
}

}  // namespace
