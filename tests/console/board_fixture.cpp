/*
 * Keeps one emulated board for a whole test suite and gives each test the same UART model and an
 * empty log. Tests place bytes in the board's RAM, call a routine and read its stores back from
 * the log. The handshake check rebuilds a full log from those stores and compares it entry by
 * entry. SetUp does not reset RAM, so a test must write what it reads.
 */
#include "board_fixture.h"

#include "platform/platform.h"

namespace console_board {

std::unique_ptr<test_support::loader_board> console_on_board::loader_;

void console_on_board::SetUpTestSuite() { loader_ = std::make_unique<test_support::loader_board>(); }

void console_on_board::TearDownTestSuite() { loader_.reset(); }

void console_on_board::SetUp() {
    board().set_uart_idle_status(idle_status);
    board().set_uart_busy_status(busy_status);
    board().set_uart_busy_reads(busy_reads);
    board().clear_uart();
}

uint32_t console_on_board::place(uint32_t address, const std::string& bytes) {
    board().write_memory(address, bytes.data(), bytes.size());
    const uint8_t nul = 0;
    board().write_memory(address + static_cast<uint32_t>(bytes.size()), &nul, 1);
    return address;
}

std::vector<uint32_t> console_on_board::stored_words() {
    std::vector<uint32_t> words;
    for (const auto& access : board().uart_log()) {
        if (access.is_store) {
            words.push_back(access.value);
        }
    }
    return words;
}

// One word gives five entries: for 0x41, a load of 0x20, the store of 0x41, two loads of 0xDF and
// a load of 0x20.
std::vector<board::uart_access> console_on_board::expected_log(const std::vector<uint32_t>& words) {
    constexpr uint32_t lsr = platform::uart_lsr_offset;
    constexpr uint32_t thr = platform::uart_thr_offset;
    std::vector<board::uart_access> log;
    for (uint32_t word : words) {
        log.push_back({false, lsr, 4, idle_status});
        log.push_back({true, thr, 4, word});
        for (unsigned i = 0; i < busy_reads; ++i) {
            log.push_back({false, lsr, 4, busy_status});
        }
        log.push_back({false, lsr, 4, idle_status});
    }
    return log;
}

namespace {
std::string describe(const board::uart_access& access) {
    char text[80];
    std::snprintf(text, sizeof text, "%s offset 0x%02X width %u value 0x%08X", access.is_store ? "store" : "load",
                  access.offset, access.width, access.value);
    return text;
}
}  // namespace

void console_on_board::expect_handshake_for_each_store() {
    // The expectation comes from the log's own stores, so this proves order, offsets and widths,
    // not that the right words were sent; callers compare those separately.
    const auto& log = board().uart_log();
    const auto expected = expected_log(stored_words());
    ASSERT_EQ(log.size(), expected.size()) << "UART accesses";
    for (size_t i = 0; i < log.size(); ++i) {
        ASSERT_EQ(describe(log[i]), describe(expected[i])) << "UART access " << i;
    }
}

}  // namespace console_board
