#include "console/console.h"
extern "C" void console_write(uint32_t, const char*, int32_t) {}
