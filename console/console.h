// The serial console: formatted text out on the SoC's UART.
//
// Every routine is a plain C-linkage function so that the o32 calling
// convention is the interface: the emulated board calls them by symbol.
// The console keeps no state, touches no global and allocates nothing.
#pragma once

#include <stdint.h>

extern "C" {

// Sends the character in bits 7-0 of the word (the word is stored whole) and
// returns once the UART reports its transmit holding register empty again.
// Polls the line status before and after the store, with no time-out.
void uart_put_char(uint32_t character);

// Sends `length` bytes from `text`, each widened as a signed 8-bit value, and
// a CR after every LF. Sends nothing for a length of 0 or less, nor for a
// one-byte text holding NUL (the formatter's end marker). `output_context` is
// never read.
void console_write(uint32_t output_context, const char* text, int32_t length);

// Builds the numeric field of `value` in `buffer` (not NUL-terminated) and
// returns its length: max(width, digits + sign). Writes exactly that many
// bytes. Only the low 8 bits of `pad_char` count. `base` must be 2 to 16 and
// `buffer` must hold the whole field; neither is checked.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative, int32_t width,
                      uint32_t left_justify, uint32_t pad_char, uint32_t upper_case);

// Walks `format` once and sends it through console_write, taking one 32-bit
// word from `argument_cursor` for each b d D o O u U x X c s conversion; a %s
// word is the 32-bit address of a NUL-terminated string. A text run or a
// field longer than 256 characters sends "fatal error in lp_Print!" and
// halts.
void lp_Print(const char* format, const uint32_t* argument_cursor);

// The console's entry point: a format and any number of 32-bit words.
void console_printf(const char* format, ...);

// The endless loop, one branch to itself, in which every halt ends.
[[noreturn]] void halt_forever();

}  // extern "C"

namespace console {
// The longest text run and the longest field handed to console_write.
constexpr int32_t max_chunk_length = 256;
}  // namespace console
