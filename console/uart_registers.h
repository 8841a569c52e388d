// The two UART registers that the console uses, reached through kseg1 so that
// every access goes straight to the device. Only whole 32-bit loads and
// stores: the character is the low byte of the stored word.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace uart {

inline volatile uint32_t* register_at(uint32_t offset) {
    return reinterpret_cast<volatile uint32_t*>(uintptr_t{platform::uart_base + offset});
}

inline uint32_t read_line_status() { return *register_at(platform::uart_lsr_offset); }

inline void write_transmit_holding(uint32_t word) { *register_at(platform::uart_thr_offset) = word; }

inline bool transmitter_empty() { return (read_line_status() & platform::lsr_thr_empty) != 0; }

}  // namespace uart
