// Writes the fuzzer's seed corpus into a directory: valid streams of
// several kinds (liblzma's, with and without an end marker, and symbol
// sequences with every kind of symbol and the widest literal contexts that
// the fuzzer takes), each with its properties and output size in front.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/decoder/fuzz/fuzz_input.h"
#include "tests/decoder/symbol_encoder.h"
#include "tests/decoder/test_streams.h"
#include "host/files.h"

namespace {

void write_seed(const std::filesystem::path& directory, const std::string& name, const lzma_test::properties& p,
                uint32_t output_size, const std::vector<uint8_t>& stream) {
    const uint8_t header[fuzz_input::header_size] = {static_cast<uint8_t>(p.lc + 9 * p.lp + 45 * p.pb),
                                                     static_cast<uint8_t>(output_size),
                                                     static_cast<uint8_t>(output_size >> 8),
                                                     static_cast<uint8_t>(output_size >> 16)};
    std::vector<uint8_t> seed(sizeof header + stream.size());
    std::copy(std::begin(header), std::end(header), seed.begin());
    std::copy(stream.begin(), stream.end(), seed.begin() + sizeof header);
    host::write_file((directory / name).string(), seed);
}

std::vector<uint8_t> symbols(const lzma_test::properties& p, uint32_t seed, uint32_t& output_size) {
    std::mt19937 random(seed);
    lzma_test::symbol_encoder e(p.lc, p.lp, p.pb);
    while (e.output_position() < 2000) {
        const uint32_t position = e.output_position();
        const uint32_t choice = position < 2 ? 0 : random() % 8;
        if (choice < 4) {
            e.literal(static_cast<uint8_t>(random() % 6 * 40));
        } else if (choice == 4) {
            e.match(1 + random() % position, 2 + random() % 30);
        } else if (choice < 7) {
            e.repeat(random() % 4, 2 + random() % 30);
        } else {
            e.short_repeat();
        }
    }
    if (seed % 2) {
        e.end_marker();
    }
    output_size = e.output_position() + seed % 2 * 100;
    return e.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
        return 2;
    }
    try {
        const std::filesystem::path directory = argv[1];
        std::filesystem::create_directories(directory);
        const std::vector<uint8_t> inputs[] = {lzma_test::text_input(3000, 1), lzma_test::mixed_input(4000, 2),
                                               lzma_test::mips_code_input(4000, 100000),
                                               std::vector<uint8_t>(2000, 0)};
        const lzma_test::properties narrow[] = {{3, 0, 2}, {1, 2, 2}, {0, 4, 4}, {4, 0, 0}};
        int n = 0;
        for (const auto& input : inputs) {
            for (const auto& p : narrow) {
                const bool end_marker = n % 2;
                write_seed(directory, "liblzma-" + std::to_string(n++), p, static_cast<uint32_t>(input.size()),
                           lzma_test::liblzma_encode(input, p, end_marker, end_marker ? 1 : 6, 1u << 16));
            }
        }
        const lzma_test::properties any[] = {{3, 0, 2}, {4, 4, 4}, {8, 0, 0}, {0, 0, 4}, {2, 3, 1}};
        uint32_t seed = 0;
        for (const auto& p : any) {
            for (int i = 0; i < 2; ++i, ++seed) {
                uint32_t output_size = 0;
                const std::vector<uint8_t> stream = symbols(p, seed, output_size);
                write_seed(directory, "symbols-" + std::to_string(seed), p, output_size, stream);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
