// The console's entry point. Under o32 the caller's argument words after the
// format lie in one ascending run: a1-a3 are spilled to their home slots,
// directly below the words the caller put on the stack. The va_list is the
// address of the first of them, which is what lp_Print takes.
#include <stdarg.h>

#include "console/console.h"

extern "C" void console_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    lp_Print(format, reinterpret_cast<const uint32_t*>(arguments));
    va_end(arguments);
}
