// The decoder's benchmark.
//
//   decoder_bench compress CORPUS STREAM
//       writes CORPUS as a .lzma file the way the boot image carries its
//       kernel: lc 1, lp 2, pb 2, an 8 MiB dictionary, no end marker.
//   decoder_bench run STREAM LOADER_FUNCTIONS_ELF
//       decodes STREAM on the host with our decoder and with liblzma (best
//       of several runs each), then with lzma_decode_buffer of the MIPS
//       build on the emulated board, and prints the figures.

#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "loader/globals.h"
#include "loader/lzma_decoder.h"
#include "loader/memory_map.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t header_size = 13;
constexpr uint32_t lc = 1, lp = 2, pb = 2;
constexpr uint32_t dictionary_size = 8u << 20;
constexpr uint32_t host_runs = 5;
constexpr uint32_t board_input_address = 0x82000000u;  // above kernel window and table

// Written beside the destination and renamed, so that no half-written
// stream is ever left under its name.
void write_by_rename(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    try {
        test_support::write_file(temporary, bytes);
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot rename " + temporary + " to " + path);
    }
}

lzma_options_lzma stream_options(uint64_t size) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 9);
    options.lc = lc;
    options.lp = lp;
    options.pb = pb;
    options.dict_size = dictionary_size;
    options.ext_flags = 0;  // no end marker
    options.ext_size_low = static_cast<uint32_t>(size);
    options.ext_size_high = static_cast<uint32_t>(size >> 32);
    return options;
}

void compress(const std::string& corpus_path, const std::string& stream_path) {
    const std::vector<uint8_t> corpus = test_support::read_file(corpus_path);
    lzma_options_lzma options = stream_options(corpus.size());
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<uint8_t> file(header_size + corpus.size() + corpus.size() / 2 + 4096);
    file[0] = lc + 9 * lp + 45 * pb;
    for (int i = 0; i < 4; ++i) {
        file[1 + i] = static_cast<uint8_t>(dictionary_size >> (8 * i));
    }
    for (int i = 0; i < 8; ++i) {
        file[5 + i] = static_cast<uint8_t>(static_cast<uint64_t>(corpus.size()) >> (8 * i));
    }
    size_t position = header_size;
    const lzma_ret ret =
        lzma_raw_buffer_encode(filters, nullptr, corpus.data(), corpus.size(), file.data(), &position, file.size());
    if (ret != LZMA_OK) {
        throw std::runtime_error("liblzma could not compress " + corpus_path + " (" + std::to_string(ret) + ")");
    }
    file.resize(position);
    write_by_rename(stream_path, file);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<size_t>(i), ",");
    }
    return digits;
}

void run(const std::string& stream_path, const std::string& elf_path) {
    const std::vector<uint8_t> file = test_support::read_file(stream_path);
    if (file.size() < header_size || file[0] != lc + 9 * lp + 45 * pb) {
        throw std::runtime_error(stream_path + " is not a stream written by `decoder_bench compress`");
    }
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) {
        size = size << 8 | file[5 + i];
    }
    const uint8_t* data = file.data() + header_size;
    const uint32_t data_size = static_cast<uint32_t>(file.size() - header_size);

    // Host: ours against liblzma, each at its best of several runs, taken in
    // turn so that both see the same machine.
    std::vector<uint8_t> ours(size);
    std::vector<uint8_t> reference(size);
    std::vector<uint32_t> table(lzma::probability_cells(lc, lp));
    double ours_best = 1e30, liblzma_best = 1e30;
    for (uint32_t i = 0; i < host_runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        const lzma::decode_result result = lzma::decode(data, data_size, ours.data(), size, lc, lp, pb, table.data());
        ours_best = std::min(ours_best, seconds_since(start));
        if (result != lzma::decode_ok) {
            throw std::runtime_error("our decoder refused the stream");
        }

        lzma_options_lzma options = stream_options(size);
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        size_t in_position = 0, out_position = 0;
        start = std::chrono::steady_clock::now();
        const lzma_ret ret = lzma_raw_buffer_decode(filters, nullptr, data, &in_position, data_size,
                                                    reference.data(), &out_position, size);
        liblzma_best = std::min(liblzma_best, seconds_since(start));
        if ((ret != LZMA_OK && ret != LZMA_STREAM_END) || out_position != size) {
            throw std::runtime_error("liblzma refused the stream (" + std::to_string(ret) + ")");
        }
    }
    if (ours != reference) {
        throw std::runtime_error("our output differs from liblzma's");
    }
    const double ours_speed = size / ours_best / 1e6;
    const double liblzma_speed = size / liblzma_best / 1e6;

    // The board: lzma_decode_buffer as the loader calls it.
    board::emulated_board board;
    board.load_elf(elf_path);
    const uint32_t globals = board.symbol("loader_globals");
    board.write_memory(board_input_address, data, data_size);
    board.write_word(globals + globals_offset::stream_remaining, data_size);
    board.write_word(globals + globals_offset::stream_cursor, board_input_address);
    board.write_word(globals + globals_offset::lc, lc);
    board.write_word(globals + globals_offset::lp, lp);
    board.write_word(globals + globals_offset::pb, pb);
    board.write_word(globals + globals_offset::kernel_size, size);
    board.write_word(globals + globals_offset::kernel_load_address, memory_map::kernel_load_address);
    const auto start = std::chrono::steady_clock::now();
    const board::run_result target = board.call("lzma_decode_buffer", {}, 100'000'000'000ull);
    const double board_seconds = seconds_since(start);
    if (target.reason != board::stop_reason::returned || board.return_value() != lzma::decode_ok) {
        throw std::runtime_error(std::string("the board's decode did not return ok: ") + board::to_string(target.reason) +
                                 " " + target.fault);
    }
    if (board.read_memory(memory_map::kernel_load_address, size) != reference) {
        throw std::runtime_error("the board's output differs from liblzma's");
    }

    const uint32_t cells = lzma::probability_cells(lc, lp);
    std::printf("LZMA decoder benchmark\n");
    std::printf("  corpus              %s bytes; stream %s bytes (%.1f %%), lc %u lp %u pb %u, no end marker\n",
                grouped(size).c_str(), grouped(data_size).c_str(), 100.0 * data_size / size, lc, lp, pb);
    std::printf("  host, ours          %7.1f MB/s (best of %u)\n", ours_speed, host_runs);
    std::printf("  host, liblzma       %7.1f MB/s (best of %u)\n", liblzma_speed, host_runs);
    std::printf("  host ratio          %7.2f ours / liblzma (goal: at least 1.00)\n", ours_speed / liblzma_speed);
    std::printf("  board               %s instructions for the whole decode, %.1f s emulated\n",
                grouped(target.instructions).c_str(), board_seconds);
    std::printf("  board per byte      %7.1f instructions per output byte (goal: at most 40)\n",
                double(target.instructions) / size);
    std::printf("  probability table   %s bytes (%s cells of 4 bytes)\n",
                grouped(memory_map::workspace_size(lc, lp)).c_str(), grouped(cells).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::strcmp(argv[1], "compress") == 0) {
            compress(argv[2], argv[3]);
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "run") == 0) {
            run(argv[2], argv[3]);
            return 0;
        }
        std::fprintf(stderr, "usage: decoder_bench compress CORPUS STREAM | run STREAM LOADER_FUNCTIONS_ELF\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "decoder_bench: %s\n", e.what());
    }
    return 1;
}
