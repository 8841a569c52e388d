#include "console/console.h"
extern "C" void console_printf(const char*, ...) {}
