// The output routine: a counted text to the UART, with a CR after every LF.
#include "console/console.h"

extern "C" void console_write(uint32_t /* output_context */, const char* text, int32_t length) {
    // The formatter ends every format with a one-byte NUL text; it stands
    // for nothing and must not reach the line.
    if (length == 1 && text[0] == '\0') {
        return;
    }
    // A length of 0 or less runs no iteration, so the text is never read.
    for (int32_t index = 0; index < length; ++index) {
        // Widened as signed: bytes 0x80-0xFF go out with bits 31-8 all ones.
        const int8_t character = static_cast<int8_t>(text[index]);
        uart_put_char(static_cast<uint32_t>(int32_t{character}));
        if (character == '\n') {
            uart_put_char('\r');
        }
    }
}
