// The globals block: the loader's only writable data, eight 32-bit words at
// loader_image_end, zeroed by start-up. The image's link step places the
// symbol loader_globals there; nothing else is .data or .bss.
#pragma once

#include <stdint.h>

#include "loader/memory_map.h"

// lc, lp and pb as split from the stream's properties byte, and the address
// of the probability table, which the decoder lays at stack_top.
struct decoder_state {
    uint32_t lc;             // literal context bits, 0 to 8
    uint32_t lp;             // literal position bits, 0 to 4
    uint32_t pb;             // position bits, 0 to 4
    uint32_t probabilities;  // first cell of the probability table
};

struct globals_block {
    uint32_t stream_remaining;     // stream bytes not yet taken by stream_read_byte
    uint32_t stream_cursor;        // address of the next unread stream byte
    decoder_state decoder;         // words 2 to 5
    uint32_t kernel_size;          // low 32 bits of the header's uncompressed size
    uint32_t kernel_load_address;  // where the kernel is decoded and entered
};

static_assert(sizeof(globals_block) == memory_map::globals_size, "the globals block is eight words");

// Word offsets within the block, for start-up and for tests on the emulated board.
namespace globals_offset {
constexpr uint32_t stream_remaining = 0;
constexpr uint32_t stream_cursor = 4;
constexpr uint32_t lc = 8;
constexpr uint32_t lp = 12;
constexpr uint32_t pb = 16;
constexpr uint32_t probabilities = 20;
constexpr uint32_t kernel_size = 24;
constexpr uint32_t kernel_load_address = 28;
}  // namespace globals_offset

// Accessed as volatile: the order and number of stores to these words are
// part of the loader's behaviour, and the compiler must not merge them.
extern "C" volatile globals_block loader_globals;

#include <stddef.h>
static_assert(offsetof(globals_block, stream_cursor) == globals_offset::stream_cursor, "layout");
static_assert(offsetof(globals_block, decoder.probabilities) == globals_offset::probabilities, "layout");
static_assert(offsetof(globals_block, kernel_load_address) == globals_offset::kernel_load_address, "layout");
