/*
 * Runs the loader's own decode routine on a fresh emulated board: the loader is loaded, the
 * stream's globals are filled in by hand, and the call runs to its return. The globals are written
 * after load_elf, which would overwrite any that a segment covers. The output is compared with the
 * expected bytes before the figures are returned, so a wrong decode throws instead of giving a
 * number.
 */
#include "bench/board_decode.h"

#include <chrono>
#include <stdexcept>

#include "board/emulated_board.h"
#include "loader/globals.h"
#include "loader/lzma_decoder.h"
#include "loader/memory_map.h"

namespace bench {

namespace {

constexpr uint64_t instruction_limit = 100'000'000'000ull;

// Matches the start of the mangled name, so the parameter types encoded after it do not matter;
// the first match wins.
uint32_t decoder_code_size(const board::elf_file& loader) {
    for (const auto& [name, size] : loader.symbol_sizes) {
        if (name.rfind("_ZN4lzma6decode", 0) == 0) return size;
    }
    throw std::runtime_error("the loader has no sized lzma::decode");
}

}  // namespace

board_decode run_board_decode(const board::elf_file& loader, const carried_stream& stream,
                              const std::vector<uint8_t>& expected) {
    board::emulated_board board;
    board.load_elf(loader);
    const uint32_t globals = board.symbol("loader_globals");
    board.write_word(globals + globals_offset::stream_remaining, stream.data_size());
    // The cursor starts past the header, and the remaining count above leaves the header out too.
    board.write_word(globals + globals_offset::stream_cursor, stream.start_address + carried_stream::header_size);
    board.write_word(globals + globals_offset::lc, stream.lc);
    board.write_word(globals + globals_offset::lp, stream.lp);
    board.write_word(globals + globals_offset::pb, stream.pb);
    board.write_word(globals + globals_offset::kernel_size, stream.output_size);
    board.write_word(globals + globals_offset::kernel_load_address, memory_map::kernel_load_address);

    const auto begin = std::chrono::steady_clock::now();
    const board::run_result run = board.call("lzma_decode_buffer", {}, instruction_limit);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The return value is looked at only after a real return; otherwise v0 holds whatever the
    // interrupted code left there.
    if (run.reason != board::stop_reason::returned || board.return_value() != lzma::decode_ok) {
        throw std::runtime_error(std::string("the board's decode did not return ok: ") + board::to_string(run.reason) +
                                 " " + run.fault);
    }
    if (board.read_memory(memory_map::kernel_load_address, stream.output_size) != expected) {
        throw std::runtime_error("the board's output differs from the input");
    }
    return {run.instructions, seconds, decoder_code_size(loader)};
}

}  // namespace bench
