// The decoder as the loader runs it: the MIPS build of lzma_decode_buffer in
// the loader's functions ELF, on the emulated board, with the stream in RAM
// and the globals block set as the header reading leaves it. It must do
// exactly what the host build does: the same result, the same output, the
// same probability table, and nothing written anywhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "loader/globals.h"
#include "loader/memory_map.h"
#include "tests/decoder/decode_harness.h"
#include "tests/decoder/symbol_encoder.h"
#include "tests/support/loader_board.h"

namespace lzma_test {
namespace {

// Above the widest probability table from the functions ELF's stack_top,
// below the call stack at the top of the board's 64 MiB.
constexpr uint32_t input_address = 0x83000000u;
constexpr uint32_t canary_word = 0xDEADBEEFu;
// A write that strays further than this from the output is not noticed by the guard checks.
constexpr uint32_t output_guard = 4096;  // bytes in front of and behind the output checked untouched

struct board_run {
    board::run_result run;
    uint32_t result;
    std::vector<uint8_t> output;  // output size bytes, or the capacity given
    // The table's 32-bit words in the host's byte order, so that they can be compared with the
    // host build's table.
    std::vector<uint32_t> table;
};

class decoder_on_board {
public:
    // board_ and stack_top_ are taken from loader_, which must therefore be declared before them.
    decoder_on_board() : board_(loader_.board()), stack_top_(loader_.stack_top()) {}

    // Sets up memory and globals, runs the decoder once and checks what surrounds its output and
    // table. The caller judges the result, the output and the table, and must look at run.reason
    // first, since a run that stopped early is returned as well.
    board_run decode(const std::vector<uint8_t>& stream, const properties& p, uint32_t kernel_size,
                     uint32_t output_capacity) {
        const uint32_t table_bytes = memory_map::workspace_size(p.lc, p.lp);
        // The table grows upwards from stack_top_, with the canary word behind it; both must end
        // below the input, or filling the table would destroy the stream.
        EXPECT_LT(stack_top_ + table_bytes + 4, input_address);
        // The guard behind the output is filled as well, so it too must end below the loader, or
        // the fill would overwrite the code about to run.
        EXPECT_LT(memory_map::kernel_load_address + output_capacity + output_guard, memory_map::loader_link_address);

        board_.write_memory(input_address, stream.data(), stream.size());
        // One fill covers the front guard, the output and the back guard. Output bytes that the
        // decoder does not reach still hold `untouched` when they are read back.
        board_.fill_memory(memory_map::kernel_load_address - output_guard, output_guard + output_capacity + output_guard,
                           untouched);
        // An entry that the decoder fails to set is read back as 0.
        board_.fill_memory(stack_top_, table_bytes, 0);
        // The word right behind the last table entry, so that running over by a single entry
        // shows.
        board_.write_word(stack_top_ + table_bytes, canary_word);
        loader_.set_global(globals_offset::stream_remaining, static_cast<uint32_t>(stream.size()));
        loader_.set_global(globals_offset::stream_cursor, input_address);
        loader_.set_global(globals_offset::lc, p.lc);
        loader_.set_global(globals_offset::lp, p.lp);
        loader_.set_global(globals_offset::pb, p.pb);
        // Cleared so that the check after the run proves the decoder itself stored the table's
        // address here.
        loader_.set_global(globals_offset::probabilities, 0);
        loader_.set_global(globals_offset::kernel_size, kernel_size);
        loader_.set_global(globals_offset::kernel_load_address, memory_map::kernel_load_address);

        board_run r;
        r.run = board_.call("lzma_decode_buffer", {}, 20'000'000'000ull);
        r.result = board_.return_value();
        r.output = board_.read_memory(memory_map::kernel_load_address, output_capacity);
        const std::vector<uint8_t> table = board_.read_memory(stack_top_, table_bytes);
        for (size_t i = 0; i < table.size(); i += 4) {
            // The board is big-endian: bytes 00 00 04 00 make the word 0x400. The table's size
            // must be a multiple of 4, or the last round would read past the vector.
            r.table.push_back(uint32_t(table[i]) << 24 | table[i + 1] << 16 | table[i + 2] << 8 | table[i + 3]);
        }

        // The decoder writes only output, table (and its own stack frame),
        // and moves neither of the stream's two words.
        EXPECT_EQ(board_.read_memory(input_address, stream.size()), stream);
        const auto untouched_bytes = [](const std::vector<uint8_t>& bytes) {
            return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == untouched; });
        };
        EXPECT_TRUE(untouched_bytes(board_.read_memory(memory_map::kernel_load_address - output_guard, output_guard)));
        // A match copied beyond the end of the output would show up here.
        EXPECT_TRUE(
            untouched_bytes(board_.read_memory(memory_map::kernel_load_address + output_capacity, output_guard)));
        EXPECT_EQ(board_.read_word(stack_top_ + table_bytes), canary_word);
        EXPECT_EQ(loader_.global(globals_offset::stream_remaining), stream.size());
        EXPECT_EQ(loader_.global(globals_offset::stream_cursor), input_address);
        EXPECT_EQ(loader_.global(globals_offset::probabilities), stack_top_);
        EXPECT_EQ(loader_.global(globals_offset::kernel_size), kernel_size);
        return r;
    }

private:
    test_support::loader_board loader_;
    board::emulated_board& board_;
    const uint32_t stack_top_;
};

struct board_case {
    const char* name;
    properties p;
    // Returns the stream and sets kernel_size, the size the decoder is told, which need not be
    // what the stream really holds.
    std::vector<uint8_t> (*stream)(const properties&, uint32_t& kernel_size);
};

std::ostream& operator<<(std::ostream& out, const board_case& c) { return out << c.name; }

std::vector<uint8_t> liblzma_text(const properties& p, uint32_t& kernel_size) {
    const std::vector<uint8_t> data = text_input(32 * 1024, 31);
    kernel_size = static_cast<uint32_t>(data.size());
    return liblzma_encode(data, p, false);
}

// Ends at its end marker, before the size.
std::vector<uint8_t> liblzma_mixed_end_marker(const properties& p, uint32_t& kernel_size) {
    const std::vector<uint8_t> data = mixed_input(64 * 1024, 32);
    // The decoder is told 65,600 bytes, but the marker comes after 65,536, so the marker and not
    // the size has to end the run.
    kernel_size = static_cast<uint32_t>(data.size()) + 64;
    return liblzma_encode(data, p, true);
}

std::vector<uint8_t> random_symbols(const properties& p, uint32_t& kernel_size) {
    // The seed is fixed, so another run of the same build gets the same symbols.
    std::mt19937 random(33);
    symbol_encoder e(p.lc, p.lp, p.pb);
    while (e.output_position() < 20000) {
        const uint32_t position = e.output_position();
        // The first two symbols are literals, so that matches and repeats have bytes to copy.
        // After that, half the choices are literals, one in eight a match, two in eight a repeat
        // and one in eight a short repeat.
        const uint32_t choice = position < 2 ? 0 : random() % 8;
        if (choice < 4) {
            // Two literals in three are 'a', 'b' or 'c', and the rest can be any byte.
            e.literal(static_cast<uint8_t>(random() % 3 ? 'a' + random() % 3 : random()));
        } else if (choice == 4) {
            // The distance lies between 1 and `position`, so it reaches back to the first byte at
            // most.
            e.match(1 + random() % position, 2 + random() % 100);
        } else if (choice < 7) {
            // LZMA starts its four remembered distances at one byte back, so a repeat is valid
            // even before the first match.
            e.repeat(random() % 4, 2 + random() % 100);
        } else {
            e.short_repeat();
        }
    }
    // The last symbol may run past 20,000: from position 19,999 a copy of 101 bytes ends at
    // 20,100. The size is therefore taken from the encoder.
    kernel_size = e.output_position();
    return e.finish();
}

// Input used up part way.
std::vector<uint8_t> truncated(const properties& p, uint32_t& kernel_size) {
    std::vector<uint8_t> stream = liblzma_text(p, kernel_size);
    // kernel_size still says 32,768, so the decoder wants more output when its input ends.
    stream.resize(stream.size() / 2);
    return stream;
}

std::vector<uint8_t> match_too_far(const properties& p, uint32_t& kernel_size) {
    symbol_encoder e(p.lc, p.lp, p.pb);
    e.literal('A');
    e.literal('B');
    // Two bytes are out and the match reaches back three, one before the start. The size of 7
    // leaves room for all 5 bytes of the match, so the distance is the one thing wrong.
    e.match(3, 5);
    kernel_size = 7;
    return e.finish();
}

std::vector<uint8_t> short_repeat_first(const properties& p, uint32_t& kernel_size) {
    symbol_encoder e(p.lc, p.lp, p.pb);
    e.short_repeat();
    // Any size above 0 makes the decoder go on to the first symbol, which has no earlier byte to
    // repeat.
    kernel_size = 4;
    return e.finish();
}

std::vector<uint8_t> nothing_to_decode(const properties& p, uint32_t& kernel_size) {
    kernel_size = 0;
    // The stream holds no symbols, just what the encoder writes on finishing.
    return symbol_encoder(p.lc, p.lp, p.pb).finish();
}

// LZMA keeps 0x300 literal probabilities for each of 2^(lc + lp) contexts. With lc 8 and lp 4 that
// is 768 * 4,096 = 3,145,728 entries, or 12 MiB as 32-bit words, against 768 entries for lc 0 and
// lp 0.
const board_case board_cases[] = {
    {"liblzma_text", {3, 0, 2}, liblzma_text},
    {"liblzma_end_marker_before_size", {1, 2, 2}, liblzma_mixed_end_marker},
    {"symbols_narrow", {0, 0, 0}, random_symbols},
    {"symbols_widest_table", {8, 4, 4}, random_symbols},
    {"input_used_up", {1, 2, 2}, truncated},
    {"match_from_before_first_byte", {1, 2, 2}, match_too_far},
    {"short_repeat_first", {1, 2, 2}, short_repeat_first},
    {"nothing_to_decode", {1, 2, 2}, nothing_to_decode},
};

class board_decode_test : public ::testing::TestWithParam<board_case> {};

TEST_P(board_decode_test, same_as_host_build) {
    const board_case& c = GetParam();
    uint32_t kernel_size = 0;
    // This call also sets kernel_size, so it must come before both decoders are run.
    const std::vector<uint8_t> stream = c.stream(c.p, kernel_size);
    const decode_run host = decode(stream, c.p, kernel_size);

    decoder_on_board board;
    const board_run target = board.decode(stream, c.p, kernel_size, kernel_size);
    // Ends the test here if the board stopped for another reason, as the comparisons below would
    // then say nothing useful.
    ASSERT_EQ(target.run.reason, board::stop_reason::returned) << target.run.fault;
    EXPECT_EQ(target.result, static_cast<uint32_t>(host.result));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print both vectors.
    EXPECT_TRUE(target.output == host.output);
    EXPECT_TRUE(target.table == host.table);
}

INSTANTIATE_TEST_SUITE_P(streams, board_decode_test, ::testing::ValuesIn(board_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A kernel-sized image of MIPS code, text and noise, as the boot image
// carries it (lc 1, lp 2, pb 2, no end marker), decoded into the kernel
// window at 0x80060000.
TEST(board_decode, kernel_sized_image) {
    constexpr uint32_t size = 15931445;
    std::vector<uint8_t> image(1024, 0);
    const std::vector<uint8_t> code = mips_code_input(10 * 1024 * 1024, 0);
    const std::vector<uint8_t> text = text_input(3 * 1024 * 1024, 41);
    image.insert(image.end(), code.begin(), code.end());
    image.insert(image.end(), text.begin(), text.end());
    // Noise fills up what the other parts leave of `size`. Those must stay smaller than `size`
    // together, or the unsigned subtraction would wrap around to a huge length.
    const std::vector<uint8_t> noise = random_input(size - image.size(), 42);
    image.insert(image.end(), noise.begin(), noise.end());
    const properties p{1, 2, 2};
    const std::vector<uint8_t> stream = liblzma_encode(image, p, false, 0);

    decoder_on_board board;
    // The time includes filling the board's memory and reading it back, not just the decoder's
    // run.
    const auto start = std::chrono::steady_clock::now();
    const board_run target = board.decode(stream, p, size, size);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(target.run.reason, board::stop_reason::returned) << target.run.fault;
    EXPECT_EQ(target.result, static_cast<uint32_t>(lzma::decode_ok));
    // There is no host run here: the output is compared with the original image, and the table is
    // not compared.
    EXPECT_TRUE(target.output == image);
    RecordProperty("instructions", std::to_string(target.run.instructions));
    std::printf("kernel-sized image: %u bytes from %zu, %llu instructions (%.1f per byte), %.1f s on the board\n",
                size, stream.size(), static_cast<unsigned long long>(target.run.instructions),
                double(target.run.instructions) / size, seconds);
}

}  // namespace
}  // namespace lzma_test
