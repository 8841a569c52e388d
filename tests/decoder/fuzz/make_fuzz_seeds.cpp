// Writes the fuzzers' seed corpora, one directory each. For the decoder
// fuzzer: valid streams of several kinds (liblzma's, with and without an end
// marker, and symbol sequences with every kind of symbol and the widest
// literal contexts that the fuzzer takes), each with its properties and
// output size in front. For the differential fuzzer: the same streams, those
// that liblzma can decode, as .lzma files, some with a header size beyond an
// end marker or a dictionary smaller than their distances, and lzma-alone's
// streams. For the round-trip fuzzer: sample data behind encoder settings.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/decoder/fuzz/fuzz_input.h"
#include "tests/decoder/fuzz/lzma_file_input.h"
#include "tests/decoder/fuzz/round_trip_input.h"
#include "tests/decoder/symbol_encoder.h"
#include "tests/decoder/test_streams.h"
#include "host/files.h"
#include "host/stream_header.h"

namespace {

// Packs the header that the decoder fuzzer unpacks: {3, 0, 2} becomes 3 + 0 + 90 = 93, and an
// output size of 3000 (0x0BB8) the bytes B8 0B 00. The fuzzer takes the size modulo 256 KiB, so a
// seed keeps its meaning only with a size below that.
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

uint8_t properties_byte(const lzma_test::properties& p) {
    return static_cast<uint8_t>(host::properties_byte({p.lc, p.lp, p.pb}));
}

// The size is what the header claims and need not match what the stream decodes to. The properties
// come as a finished byte, so that a byte read from another encoder's file can be passed through
// unchanged.
void write_lzma_file(const std::filesystem::path& directory, const std::string& name, uint8_t properties,
                     uint32_t dictionary_size, uint64_t size, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> file = host::header_bytes({properties, dictionary_size, size});
    file.insert(file.end(), stream.begin(), stream.end());
    host::write_file((directory / name).string(), file);
}

// Spreads one small number over all the encoder settings by multiplying it with different
// constants and keeping the low byte. Settings 5 gives the dictionary bytes 229 (485 - 256) and 1,
// flags 185, nice length 145 and copies 65; settings 0 leaves them all zero.
void write_round_trip_seed(const std::filesystem::path& directory, const std::string& name,
                           const lzma_test::properties& p, uint32_t settings, const std::vector<uint8_t>& data) {
    namespace in = round_trip_input;
    std::vector<uint8_t> seed(in::header_size);
    seed[in::properties_offset] = properties_byte(p);
    seed[in::dictionary_offset] = static_cast<uint8_t>(settings * 97);
    seed[in::dictionary_offset + 1] = static_cast<uint8_t>(settings % 4);
    seed[in::flags_offset] = static_cast<uint8_t>(settings * 37);
    seed[in::nice_length_offset] = static_cast<uint8_t>(settings * 29);
    seed[in::copies_offset] = static_cast<uint8_t>(settings * 13);
    seed.insert(seed.end(), data.begin(), data.end());
    host::write_file((directory / name).string(), seed);
}

// Builds a random but repeatable symbol sequence: the seed alone fixes the choices, and its lowest
// bit decides on an end marker. The last symbol may start at 1999 and be 31 bytes long, so up to
// 2030 bytes come out.
std::vector<uint8_t> symbols(const lzma_test::properties& p, uint32_t seed, uint32_t& output_size) {
    std::mt19937 random(seed);
    lzma_test::symbol_encoder e(p.lc, p.lp, p.pb);
    while (e.output_position() < 2000) {
        const uint32_t position = e.output_position();
        // The first two symbols are literals: at position 0 there is nothing to copy, and the
        // match below would take a remainder by zero. After that, half the choices are literals,
        // an eighth matches, a quarter repeats and an eighth short repeats.
        const uint32_t choice = position < 2 ? 0 : random() % 8;
        if (choice < 4) {
            e.literal(static_cast<uint8_t>(random() % 6 * 40));
        } else if (choice == 4) {
            // The distance lies between 1 and the current position, so it never reaches in front
            // of the output. It stays valid for later repeats, as the position only grows.
            e.match(1 + random() % position, 2 + random() % 30);
        } else if (choice < 7) {
            // This can come before any match: LZMA starts its four remembered distances at one
            // byte back, which the two leading literals cover.
            e.repeat(random() % 4, 2 + random() % 30);
        } else {
            e.short_repeat();
        }
    }
    if (seed % 2) {
        e.end_marker();
    }
    // An odd seed declares 100 bytes more than the symbols produce, so the decoder has to stop at
    // the marker: 2010 bytes are declared as 2110. An even seed has no marker and declares the
    // exact size.
    output_size = e.output_position() + seed % 2 * 100;
    return e.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DECODE_DIRECTORY DIFFERENTIAL_DIRECTORY ROUND_TRIP_DIRECTORY\n");
        return 2;
    }
    try {
        const std::filesystem::path directory = argv[1];
        const std::filesystem::path differential = argv[2];
        const std::filesystem::path round_trip = argv[3];
        for (const auto& d : {directory, differential, round_trip}) {
            std::filesystem::create_directories(d);
        }
        const std::vector<uint8_t> inputs[] = {lzma_test::text_input(3000, 1), lzma_test::mixed_input(4000, 2),
                                               lzma_test::mips_code_input(4000, 100000),
                                               std::vector<uint8_t>(2000, 0)};
        const lzma_test::properties narrow[] = {{3, 0, 2}, {1, 2, 2}, {0, 4, 4}, {4, 0, 0}};
        // Numbers the files on through the lzma-alone streams below, and also picks the end marker
        // and the round-trip settings.
        int n = 0;
        for (const auto& input : inputs) {
            for (const auto& p : narrow) {
                const bool end_marker = n % 2;
                const std::vector<uint8_t> stream =
                    lzma_test::liblzma_encode(input, p, end_marker, end_marker ? 1 : 6, 1u << 16);
                // The exact size, even with an end marker, so the output is full before the marker
                // is reached. The .lzma file below claims more when there is one: for n = 1, 3000
                // + 50 bytes.
                write_seed(directory, "liblzma-" + std::to_string(n), p, static_cast<uint32_t>(input.size()), stream);
                // An end marker's file also with a size beyond it.
                write_lzma_file(differential, "liblzma-" + std::to_string(n), properties_byte(p), 1u << 16,
                                input.size() + (end_marker ? n * 50 : 0), stream);
                write_round_trip_seed(round_trip, "sample-" + std::to_string(n), p, n, input);
                ++n;
            }
        }
        // Distances up to 40000 back, behind a header with the smallest dictionary.
        const std::vector<uint8_t> far = lzma_test::mixed_input(40000, 5);
        // The encoder gets a 64 KiB window while the header says 4096. With 40000 bytes of output,
        // the differential fuzzer then sees a dictionary that limits distances and keeps the field
        // as it is.
        write_lzma_file(differential, "small-dictionary", properties_byte({3, 0, 2}), 4096, far.size(),
                        lzma_test::liblzma_encode(far, {3, 0, 2}, false, 6, 1u << 16));
        if (lzma_test::have_lzma_alone()) {
            const lzma_test::properties alone[] = {{3, 0, 2}, {0, 2, 0}, {1, 3, 4}};
            for (const auto& p : alone) {
                for (const bool end_marker : {false, true}) {
                    const lzma_test::lzma_file file =
                        lzma_test::lzma_alone_encode(lzma_test::text_input(2500, p.lc), p, end_marker);
                    write_lzma_file(differential, "lzma-alone-" + std::to_string(n++), file.properties_byte,
                                    1u << 16, file.uncompressed_size, file.data);
                }
            }
        }
        const lzma_test::properties any[] = {{3, 0, 2}, {4, 4, 4}, {8, 0, 0}, {0, 0, 4}, {2, 3, 1}};
        uint32_t seed = 0;
        for (const auto& p : any) {
            // Two seeds for each set of properties, one even and one odd, so each set gets a
            // stream without an end marker and one with it.
            for (int i = 0; i < 2; ++i, ++seed) {
                uint32_t output_size = 0;
                const std::vector<uint8_t> stream = symbols(p, seed, output_size);
                write_seed(directory, "symbols-" + std::to_string(seed), p, output_size, stream);
                // Of these sets only {3, 0, 2} and {0, 0, 4} pass. For the others the differential
                // fuzzer would lower lc, and the literals would then be decoded with other
                // contexts than they were encoded with.
                if (p.lc + p.lp <= lzma_file_input::widest_context) {
                    write_lzma_file(differential, "symbols-" + std::to_string(seed), properties_byte(p), 1u << 16,
                                    output_size, stream);
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
