#include "loader/boot.h"
extern "C" void flush_cache_range(uint32_t, uint32_t) {}
