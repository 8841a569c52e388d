/*
 * Stands in for the UART and the halt on the host: words collect in one shared list until clear(),
 * and halting throws.
 */
#include "recording_uart.h"

#include "console/console.h"

namespace recording_uart {
namespace {
std::vector<uint32_t> words;
}  // namespace

const std::vector<uint32_t>& sent_words() { return words; }
void clear() { words.clear(); }

}  // namespace recording_uart

extern "C" void uart_put_char(uint32_t character) { recording_uart::words.push_back(character); }

extern "C" void halt_forever() { throw recording_uart::halted{}; }
