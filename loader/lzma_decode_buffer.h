// The decoder wired to the loader, called by the boot sequence.
#pragma once

#include <stdint.h>

// Decodes the carried stream from stream_cursor / stream_remaining into the
// kernel window at the kernel load address, kernel_size bytes, with lc, lp
// and pb from the globals block and the table at stack_top (stored into
// `probabilities`). Moves neither stream_cursor nor stream_remaining.
// Returns lzma::decode_ok or lzma::data_error.
extern "C" uint32_t lzma_decode_buffer();
