// The byte source over the carried stream and the reading of its header.
//
// Every global is a volatile word of the globals block, so each assignment
// below is one store, in the order written.
#include "loader/stream.h"

#include "loader/globals.h"
#include "loader/memory_map.h"

namespace {

constexpr uint32_t size_bytes_used = 4;     // the low 32 bits of the 8-byte size
constexpr uint32_t size_bytes_dropped = 4;  // the high 32 bits: a kernel never needs them

uint32_t address_of(const uint8_t* byte) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(byte)); }

// Takes `step` from `rest` as often as it fits and returns how often: the
// count of one property. It lives in a register, never in the globals.
uint32_t take_multiples(uint8_t& rest, uint8_t step) {
    uint32_t count = 0;
    while (rest >= step) {
        rest = static_cast<uint8_t>(rest - step);
        ++count;
    }
    return count;
}

}  // namespace

extern "C" uint32_t stream_read_byte() {
    // The caller never takes more than the stream holds, so the count is
    // not tested; it wraps as an unsigned word.
    loader_globals.stream_remaining = loader_globals.stream_remaining - 1u;
    const uint32_t cursor = loader_globals.stream_cursor;
    const uint32_t byte = *reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(cursor));
    loader_globals.stream_cursor = cursor + 1u;
    return byte;
}

extern "C" void read_stream_header(uint8_t* header_bytes) {
    const uint32_t start = address_of(compressed_stream_start);
    loader_globals.stream_cursor = start;
    loader_globals.stream_remaining = address_of(compressed_stream_end) - start;

    // Properties and dictionary size; only the properties byte is looked at again.
    for (uint32_t i = 0; i < stream::header_bytes_kept; ++i) {
        header_bytes[i] = static_cast<uint8_t>(stream_read_byte());
    }

    // Little-endian size, stored once when its four bytes are in.
    uint32_t size = 0;
    for (uint32_t i = 0; i < size_bytes_used; ++i) {
        size |= stream_read_byte() << (8 * i);
    }
    loader_globals.kernel_size = size;

    for (uint32_t i = 0; i < size_bytes_dropped; ++i) {
        stream_read_byte();
    }
}

extern "C" void split_properties(uint32_t properties) {
    uint8_t rest = static_cast<uint8_t>(properties);

    // properties = lc + 9 lp + 45 pb. Each count is stored once, after its
    // loop, so the decoder's words never hold a part-way count.
    loader_globals.decoder.pb = 0;
    const uint32_t pb = take_multiples(rest, 45);
    if (pb != 0) loader_globals.decoder.pb = pb;

    loader_globals.decoder.lp = 0;
    const uint32_t lp = take_multiples(rest, 9);
    if (lp != 0) loader_globals.decoder.lp = lp;

    loader_globals.decoder.lc = rest;
}
