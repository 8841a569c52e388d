#include "loader/boot.h"
#include "loader/mips/cache_ops.h"
#include "platform/platform.h"

// Tested after each line, so the line holding the last byte is included and
// at least one line is always done. No sync: the console output that follows
// is uncached and the jump comes after it.
extern "C" void flush_cache_range(uint32_t start, uint32_t size) {
    constexpr uint32_t line_mask = ~(platform::cache_line_size - 1);
    uint32_t line = start & line_mask;
    const uint32_t last = (start + size - 1) & line_mask;
    for (;;) {
        mips_cache::hit_writeback_invalidate_d(line);
        mips_cache::hit_invalidate_i(line);
        if (line == last) {
            return;
        }
        line += platform::cache_line_size;
    }
}
