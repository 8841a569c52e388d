// The console's MIPS build, called one routine at a time in the loader's
// functions on the emulated board.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/loader_board.h"

namespace console_board {

// Scratch RAM for formats, texts, strings and buffers: clear of the loader
// at 0x81800000, of the call stack near the top of RAM and of the sentinel.
constexpr uint32_t format_address = 0x80400000u;
constexpr uint32_t text_address = 0x80410000u;
constexpr uint32_t strings_address = 0x80420000u;
constexpr uint32_t buffer_address = 0x80430000u;
constexpr uint32_t words_address = 0x80440000u;

// The LSR values the UART model returns, and how many busy reads follow
// each store; set for every test so that the exact access log is known.
constexpr uint32_t idle_status = 0x20;   // only the bit the transmitter looks at
constexpr uint32_t busy_status = 0xDF;   // every bit but that one
constexpr unsigned busy_reads = 2;

class console_on_board : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static board::emulated_board& board() { return loader_->board(); }

    // Writes the bytes and a NUL at `address`; returns the address.
    static uint32_t place(uint32_t address, const std::string& bytes);

    // The words stored to the transmit holding register, in order.
    static std::vector<uint32_t> stored_words();

    // The log that uart_put_char must leave for these words under the model
    // set in SetUp: one idle status read, the store, the busy reads and one
    // idle read, for each word; 32-bit accesses only.
    static std::vector<board::uart_access> expected_log(const std::vector<uint32_t>& words);

    // Checks the whole UART log against expected_log for the words stored.
    static void expect_handshake_for_each_store();

private:
    static std::unique_ptr<test_support::loader_board> loader_;
};

}  // namespace console_board
