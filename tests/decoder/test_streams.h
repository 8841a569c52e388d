// Inputs and streams for the decoder's tests: sample data of several kinds,
// and LZMA streams of them made by liblzma (lc + lp up to 4) or by Debian's
// lzma-alone (any lc and lp).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace lzma_test {

struct properties {
    uint32_t lc;
    uint32_t lp;
    uint32_t pb;
};

std::string to_string(const properties& p);
// For test names and messages.
std::ostream& operator<<(std::ostream& out, const properties& p);

// Deterministic sample data.
std::vector<uint8_t> text_input(size_t size, uint32_t seed);     // words, lines, punctuation
std::vector<uint8_t> random_input(size_t size, uint32_t seed);   // incompressible
std::vector<uint8_t> mips_code_input(size_t size, size_t skip);  // the cross toolchain's MIPS libraries
// Stretches of the others, with repeats near and far (up to the whole size
// back), runs of one byte and short repeats at the last few distances.
std::vector<uint8_t> mixed_input(size_t size, uint32_t seed);

// liblzma's raw LZMA1 encoder: the range-coded data only, with or without
// an end marker behind the last symbol.
std::vector<uint8_t> liblzma_encode(const std::vector<uint8_t>& data, const properties& p, bool end_marker,
                                    uint32_t preset = 6, uint32_t dictionary_size = 1u << 23);

// A .lzma file as lzma-alone writes it, split into its header and data.
struct lzma_file {
    uint8_t properties_byte;
    uint64_t uncompressed_size;
    std::vector<uint8_t> data;  // behind the 13-byte header
};

// Whether the lzma-alone tool was found when the tests were configured.
bool have_lzma_alone();
// Runs lzma-alone over `data` with -lc -lp -pb (and -eos when asked), in a
// temporary directory; throws on failure.
lzma_file lzma_alone_encode(const std::vector<uint8_t>& data, const properties& p, bool end_marker);

}  // namespace lzma_test
