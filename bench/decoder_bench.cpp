// The decoder's benchmark for one stream, as mkbootimage built it.
//
//   decoder_bench NAME INPUT LOADER_ELF GOAL
//
// LOADER_ELF is the loader that `mkbootimage --loader-elf` linked around
// INPUT's stream. Decodes that stream on the host with our decoder and with
// liblzma in pairs, then with lzma_decode_buffer of that loader on the
// emulated board, checks that every decode gives INPUT back and prints the
// figures; GOAL is the instructions per output byte aimed at.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/board_decode.h"
#include "bench/carried_stream.h"
#include "bench/host_pairs.h"
#include "loader/lzma_decoder.h"
#include "host/files.h"

namespace {

constexpr uint32_t host_pairs_count = 9;

std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<size_t>(i), ",");
    }
    return digits;
}

void run(const std::string& name, const std::string& input_path, const std::string& loader_elf_path, double goal) {
    const std::vector<uint8_t> input = host::read_file(input_path, "kernel");
    const board::elf_file loader = board::read_elf(loader_elf_path);
    const bench::carried_stream stream = bench::read_carried_stream(loader, loader_elf_path);
    if (stream.output_size != input.size()) {
        throw std::runtime_error(loader_elf_path + " carries a stream of " + std::to_string(stream.output_size) +
                                 " bytes, not of " + input_path);
    }
    const bench::host_pairs host = bench::measure_host_pairs(stream, input, host_pairs_count);
    const bench::board_decode board = bench::run_board_decode(loader, stream, input);
    const double size = stream.output_size;

    std::printf("LZMA decoder benchmark: %s\n", name.c_str());
    std::printf("  input               %s bytes; stream %s bytes (%.1f %%) as mkbootimage builds it, lc %u lp %u pb %u\n",
                grouped(stream.output_size).c_str(), grouped(stream.data_size()).c_str(),
                100.0 * stream.data_size() / size, stream.lc, stream.lp, stream.pb);
    std::printf("  host, ours          %7.1f MB/s (best of %u)\n", size / host.ours_best_seconds / 1e6,
                host_pairs_count);
    std::printf("  host, liblzma       %7.1f MB/s (best of %u)\n", size / host.liblzma_best_seconds / 1e6,
                host_pairs_count);
    std::printf("  host ratio          %7.2f median of %u pairs, range %.2f-%.2f (liblzma's time / ours; goal: at "
                "least 1.00)\n",
                host.median_ratio(), host_pairs_count, host.ratios.front(), host.ratios.back());
    std::printf("  board               %s instructions for the whole decode, %.1f s emulated\n",
                grouped(board.instructions).c_str(), board.emulated_seconds);
    std::printf("  board per byte      %7.2f instructions per output byte (goal: at most %g)\n",
                double(board.instructions) / size, goal);
    std::printf("  decoder code        %s bytes (lzma::decode on MIPS)\n", grouped(board.decoder_code_bytes).c_str());
    std::printf("  probability table   %s bytes\n", grouped(lzma::probability_table_size(stream.lc, stream.lp)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: decoder_bench NAME INPUT LOADER_ELF GOAL\n");
        return 64;
    }
    try {
        run(argv[1], argv[2], argv[3], std::strtod(argv[4], nullptr));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "decoder_bench: %s\n", e.what());
        return 1;
    }
}
