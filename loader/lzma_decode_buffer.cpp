// The decoder wired to the loader: the range-coded data that the header
// reading left in stream_cursor / stream_remaining, the properties in the
// globals block, the table at stack_top and the kernel window as output.

#include "loader/lzma_decode_buffer.h"

#include "loader/globals.h"
#include "loader/lzma_decoder.h"
#include "loader/memory_map.h"

extern "C" uint32_t lzma_decode_buffer() {
    // Each global is read once; the stream's two words are left as they are,
    // still describing the data behind the header.
    const uint32_t lc = loader_globals.decoder.lc;
    const uint32_t lp = loader_globals.decoder.lp;
    const uint32_t pb = loader_globals.decoder.pb;
    const auto input = reinterpret_cast<const uint8_t*>(loader_globals.stream_cursor);
    const uint32_t input_size = loader_globals.stream_remaining;
    const uint32_t kernel_size = loader_globals.kernel_size;

    uint32_t* const table = reinterpret_cast<uint32_t*>(stack_top);
    loader_globals.decoder.probabilities = reinterpret_cast<uint32_t>(table);

    return lzma::decode(input, input_size, reinterpret_cast<uint8_t*>(memory_map::kernel_load_address),
                        kernel_size, lc, lp, pb, table);
}
