#include "console/console.h"
extern "C" void uart_put_char(uint32_t) {}
