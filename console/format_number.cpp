#include "console/console.h"
extern "C" int32_t format_number(char*, uint32_t, uint32_t, uint32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0; }
