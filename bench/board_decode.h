// The decode on the emulated board: lzma_decode_buffer of the loader that
// mkbootimage linked around the stream, run over the stream where the loader
// carries it, as boot_kernel calls it after reading the header.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/carried_stream.h"
#include "board/emulated_board.h"

namespace bench {

struct board_decode {
    uint64_t instructions;   // the whole call, table fill included
    double emulated_seconds;
    uint32_t decoder_code_bytes;  // lzma::decode's code in the linked loader
};

// Throws std::runtime_error unless the call returns decode_ok with exactly
// `expected` in the kernel window.
board_decode run_board_decode(const board::elf_file& loader, const carried_stream& stream,
                              const std::vector<uint8_t>& expected);

}  // namespace bench
