// Host stand-ins for the console's two board-specific ends: a transmitter
// that records every word it is given, and a halt that unwinds to the test.
#pragma once

#include <cstdint>
#include <vector>

namespace recording_uart {

// Thrown by halt_forever, so a test sees that the formatter stopped there.
struct halted {};

// Every word passed to uart_put_char since the last clear().
const std::vector<uint32_t>& sent_words();
void clear();

}  // namespace recording_uart
