#include "loader/boot.h"
#include "console/console.h"
extern "C" void boot_kernel(uint32_t, uint32_t, uint32_t, uint32_t) { halt_forever(); }
