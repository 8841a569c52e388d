#include "console/console.h"
extern "C" void lp_Print(const char*, const uint32_t*) {}
