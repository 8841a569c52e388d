// The SoC's UART as the console sees it: a transmit holding register that
// takes one character per store, and a line status register that reads
// "busy" for a set number of loads after each store. Every access to the
// register block is logged with its width, so that tests can check the
// order of polls and stores and catch byte or halfword accesses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/emulated_board.h"

namespace board {

class uart_model {
public:
    // An access by the core; `offset` from the block's base, `width` in bytes.
    uint32_t load(uint32_t offset, uint32_t width);
    void store(uint32_t offset, uint32_t width, uint32_t value);

    void set_busy_reads(unsigned busy_reads) { busy_reads_ = busy_reads; }
    void set_busy_status(uint32_t value) { busy_status_ = value; }
    void set_idle_status(uint32_t value) { idle_status_ = value; }
    void echo_to(int fd) { echo_fd_ = fd; }
    // The errno of the echo write that failed (the echo stops there), or 0.
    int echo_error() const { return echo_error_; }

    const std::vector<uart_access>& log() const { return log_; }
    const std::string& output() const { return output_; }
    void clear();

private:
    unsigned busy_reads_ = 2;
    uint32_t busy_status_ = 0x00;
    uint32_t idle_status_ = 0x60;  // THRE and TEMT
    unsigned busy_left_ = 0;       // LSR loads still to read busy
    int echo_fd_ = -1;
    int echo_error_ = 0;
    std::vector<uart_access> log_;
    std::string output_;
};

}  // namespace board
