// The loader's nine messages, each passed whole as the format of one
// console_printf call. Only starting_kernel holds a directive.
#pragma once

namespace messages {
extern const char banner[];                // first line, after one or two empty lines
extern const char banner_second_line[];    // fixed, no '%'
extern const char incorrect_properties[];
extern const char decompressing[];         // no line end: the result follows on the same line
extern const char done[];
extern const char failed[];                // "failed, " then data_error
extern const char data_error[];
extern const char system_halted[];
extern const char starting_kernel[];       // one word: the kernel load address
}  // namespace messages
