#include "board/uart_model.h"

#include <cerrno>

#include <unistd.h>

#include "platform/platform.h"

namespace board {

uint32_t uart_model::load(uint32_t offset, uint32_t width) {
    uint32_t value = 0;
    if (offset == platform::uart_lsr_offset) {
        if (busy_left_ > 0) {
            --busy_left_;
            value = busy_status_;
        } else {
            value = idle_status_;
        }
    }
    log_.push_back({false, offset, width, value});
    return value;
}

void uart_model::store(uint32_t offset, uint32_t width, uint32_t value) {
    log_.push_back({true, offset, width, value});
    if (offset != platform::uart_thr_offset) {
        return;
    }
    const char character = static_cast<char>(value & 0xFF);
    output_.push_back(character);
    busy_left_ = busy_reads_;
    if (echo_fd_ >= 0) {
        // A terminal shows the byte as it goes out. A failed write is no
        // reason to stop the board: it is kept for the caller to report,
        // and the echo ends there.
        ssize_t written;
        do {
            written = write(echo_fd_, &character, 1);
        } while (written < 0 && errno == EINTR);
        if (written != 1) {
            echo_error_ = written < 0 ? errno : EIO;
            echo_fd_ = -1;
        }
    }
}

void uart_model::clear() {
    log_.clear();
    output_.clear();
    busy_left_ = 0;
}

}  // namespace board
