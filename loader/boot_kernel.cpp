// The boot sequence: banner, stream header, decoding into the kernel window,
// cache pass, hand-off; or the reason and a halt.

#include "console/console.h"
#include "loader/boot.h"
#include "loader/globals.h"
#include "loader/lzma_decode_buffer.h"
#include "loader/lzma_decoder.h"
#include "loader/memory_map.h"
#include "loader/messages.h"
#include "loader/mips/enter_kernel.h"
#include "loader/stream.h"

namespace {

// A size of 0 would send the cache pass round the whole address space, and
// one beyond the kernel window would decode over the running loader. The
// image build never writes either; a damaged image gets the data-error end.
bool kernel_size_fits(uint32_t size) {
    return size != 0 && size <= memory_map::kernel_window_size;
}

}  // namespace

extern "C" void boot_kernel(uint32_t boot_a0, uint32_t boot_a1, uint32_t boot_a2, uint32_t boot_a3) {
    console_printf(messages::banner);
    console_printf(messages::banner_second_line);

    loader_globals.kernel_load_address = memory_map::kernel_load_address;

    uint8_t header_bytes[stream::header_bytes_kept];
    read_stream_header(header_bytes);
    if (!properties_accepted(header_bytes)) {
        console_printf(messages::incorrect_properties);
        halt_system();
    }
    split_properties(header_bytes[0]);

    console_printf(messages::decompressing);
    if (!kernel_size_fits(loader_globals.kernel_size) || lzma_decode_buffer() != lzma::decode_ok) {
        console_printf(messages::failed);
        console_printf(messages::data_error);
        halt_system();
    }
    console_printf(messages::done);

    const uint32_t kernel_entry = loader_globals.kernel_load_address;
    flush_cache_range(kernel_entry, loader_globals.kernel_size);
    console_printf(messages::starting_kernel, kernel_entry);

    mips_cpu::enter_kernel(kernel_entry,
                           reinterpret_cast<uint32_t>(stack_top) - memory_map::stack_entry_gap, boot_a0,
                           boot_a1, boot_a2, boot_a3);
}
