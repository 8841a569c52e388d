// The byte transmitter: the only code that touches the UART.
#include "console/console.h"
#include "console/uart_registers.h"

namespace {

// Polls the line status, at least once and with no time-out, until the
// transmit holding register is empty.
inline void wait_for_transmitter() {
    while (!uart::transmitter_empty()) {
    }
}

}  // namespace

// Waiting after the store as well as before it means the register is empty
// whenever this returns, so the caller's text has gone out when it regains
// control.
extern "C" void uart_put_char(uint32_t character) {
    wait_for_transmitter();
    uart::write_transmit_holding(character);
    wait_for_transmitter();
}
