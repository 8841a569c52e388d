// The loader's byte source, header reading and property split, run on the
// emulated board at their link addresses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "loader/globals.h"
#include "loader/stream.h"
#include "tests/image/test_files.h"
#include "tests/support/loader_board.h"
#include "tests/support/mkbootimage_runner.h"

namespace {

using image_test::crafted_stream;
using test_support::mkbootimage;
using host::program_result;
using host::scratch_directory;
using host::write_file;

// Every word of the globals block starts as this, so that a word the code
// under test must not touch shows that it was not.
constexpr uint32_t untouched = 0xA5A5A5A5u;
// Scratch RAM below the kernel load address, for header_bytes and test bytes.
constexpr uint32_t scratch_ram = 0x80010000u;

class stream_on_board : public testing::Test {
protected:
    void load(const std::string& elf_path) {
        loader = std::make_unique<test_support::loader_board>(elf_path);
        board = &loader->board();
        globals = loader->globals();
        board->watch_stores(globals, globals + sizeof(globals_block));
    }

    void poison_globals() {
        for (uint32_t offset = 0; offset < sizeof(globals_block); offset += 4) {
            board->write_word(globals + offset, untouched);
        }
    }

    uint32_t global(uint32_t offset) const { return loader->global(offset); }

    // Calls a function and returns the offsets, within the globals block, of
    // the stores that it made there, in order.
    std::vector<uint32_t> call_watching(const std::string& function, const std::vector<uint32_t>& args) {
        const size_t before = board->watched_stores().size();
        const board::run_result result = board->call(function, args);
        EXPECT_EQ(result.reason, board::stop_reason::returned) << board::to_string(result.reason) << " " << result.fault;
        std::vector<uint32_t> offsets;
        const auto& stores = board->watched_stores();
        for (size_t i = before; i < stores.size(); ++i) {
            EXPECT_EQ(stores[i].width, 4u) << "a store to the globals that is not a word";
            offsets.push_back(stores[i].address - globals);
        }
        return offsets;
    }

    std::unique_ptr<test_support::loader_board> loader;
    board::emulated_board* board = nullptr;
    uint32_t globals = 0;
};

// ---------------------------------------------------------------- byte source

struct byte_case {
    uint8_t byte;
    uint32_t remaining_before;
    uint32_t remaining_after;
};

const byte_case byte_cases[] = {
    {0xFF, 0, 0xFFFFFFFFu},  // zero-extended, and the count wraps untested
    {0x80, 5, 4},
    {0x00, 1, 0},
};

TEST_F(stream_on_board, stream_read_byte_takes_one_byte) {
    load(test_support::loader_functions_elf());
    for (const byte_case& c : byte_cases) {
        SCOPED_TRACE(testing::Message() << "byte " << int{c.byte});
        poison_globals();
        const uint32_t cursor = scratch_ram + 0x101;
        board->write_memory(cursor, &c.byte, 1);
        board->write_word(globals + globals_offset::stream_remaining, c.remaining_before);
        board->write_word(globals + globals_offset::stream_cursor, cursor);

        const std::vector<uint32_t> stores = call_watching("stream_read_byte", {});
        EXPECT_EQ(board->return_value(), c.byte);
        EXPECT_EQ(global(globals_offset::stream_remaining), c.remaining_after);
        EXPECT_EQ(global(globals_offset::stream_cursor), cursor + 1);
        EXPECT_EQ(stores, (std::vector<uint32_t>{globals_offset::stream_remaining, globals_offset::stream_cursor}));
        EXPECT_EQ(global(globals_offset::kernel_size), untouched);
    }
}

// -------------------------------------------------------------- header reading

struct header_case {
    const char* name;
    std::vector<uint8_t> dictionary_and_size;  // header bytes 1 to 12
    uint32_t kernel_size;
};

void PrintTo(const header_case& c, std::ostream* out) { *out << c.name; }

const header_case header_cases[] = {
    {"carried_size", {0x00, 0x00, 0x80, 0x00, 0x35, 0x18, 0xF3, 0x00, 0x00, 0x00, 0x00, 0x00}, 15'931'445},
    {"all_ones", {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
    {"high_word_dropped", {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 5},
};

class header_reading : public stream_on_board, public testing::WithParamInterface<header_case> {};

TEST_P(header_reading, sets_the_byte_source_and_kernel_size) {
    // A loader linked around a stream with this header, broken or not.
    const scratch_directory dir;
    std::vector<uint8_t> stream{0x6D};
    stream.insert(stream.end(), GetParam().dictionary_and_size.begin(), GetParam().dictionary_and_size.end());
    stream.resize(stream.size() + 47, 0x3C);
    write_file(dir.path("stream"), stream);
    const program_result built = mkbootimage({"--stream", "--no-check", "--loader-elf", dir.path("loader.elf"),
                                              dir.path("stream"), dir.path("boot.elf")});
    ASSERT_EQ(built.exit_code, 0) << built.err;
    load(dir.path("loader.elf"));
    const uint32_t start = board->symbol("compressed_stream_start");
    const uint32_t end = board->symbol("compressed_stream_end");
    ASSERT_EQ(end - start, stream.size());

    poison_globals();
    board->fill_memory(scratch_ram, 8, 0xEE);
    const std::vector<uint32_t> stores = call_watching("read_stream_header", {scratch_ram});

    const std::vector<uint8_t> header_bytes = board->read_memory(scratch_ram, 6);
    EXPECT_EQ(header_bytes, (std::vector<uint8_t>{stream[0], stream[1], stream[2], stream[3], stream[4], 0xEE}));
    EXPECT_EQ(global(globals_offset::stream_cursor), start + 13);
    EXPECT_EQ(global(globals_offset::stream_remaining), stream.size() - 13);
    EXPECT_EQ(global(globals_offset::stream_cursor) + global(globals_offset::stream_remaining), end);
    EXPECT_EQ(global(globals_offset::kernel_size), GetParam().kernel_size);
    for (uint32_t offset : {globals_offset::lc, globals_offset::lp, globals_offset::pb,
                            globals_offset::probabilities, globals_offset::kernel_load_address}) {
        EXPECT_EQ(global(offset), untouched) << "globals word at offset " << offset;
    }

    // Cursor, then length; thirteen byte reads, each count then cursor; the
    // size stored once, between the ninth read and the tenth.
    std::vector<uint32_t> expected{globals_offset::stream_cursor, globals_offset::stream_remaining};
    for (int read = 1; read <= 13; ++read) {
        expected.push_back(globals_offset::stream_remaining);
        expected.push_back(globals_offset::stream_cursor);
        if (read == 9) expected.push_back(globals_offset::kernel_size);
    }
    EXPECT_EQ(stores, expected);
}

INSTANTIATE_TEST_SUITE_P(sizes, header_reading, testing::ValuesIn(header_cases),
                         [](const testing::TestParamInfo<header_case>& info) { return std::string(info.param.name); });

// The property test reads the byte unsigned: 225 to 255 are refused.
TEST(properties_accepted, compares_the_byte_unsigned) {
    const uint8_t accepted[] = {0, 0x6D, 224};
    const uint8_t refused[] = {225, 240, 255};
    for (uint8_t byte : accepted) EXPECT_TRUE(properties_accepted(&byte)) << int{byte};
    for (uint8_t byte : refused) EXPECT_FALSE(properties_accepted(&byte)) << int{byte};
}

// ------------------------------------------------------------ property split

struct split_case {
    uint32_t properties, lc, lp, pb;
};

const split_case split_cases[] = {
    {0, 0, 0, 0}, {8, 8, 0, 0}, {9, 0, 1, 0}, {44, 8, 4, 0}, {45, 0, 0, 1}, {0x6D, 1, 2, 2}, {224, 8, 4, 4},
};

// The distinct values a word held, in order, sampled after every instruction.
using value_history = std::vector<uint32_t>;

TEST_F(stream_on_board, split_properties_stores_final_counts_only) {
    load(test_support::loader_functions_elf());
    for (const split_case& c : split_cases) {
        SCOPED_TRACE(testing::Message() << "properties " << c.properties);
        poison_globals();
        const std::vector<uint32_t> stores = call_watching("split_properties", {c.properties});
        EXPECT_EQ(global(globals_offset::lc), c.lc);
        EXPECT_EQ(global(globals_offset::lp), c.lp);
        EXPECT_EQ(global(globals_offset::pb), c.pb);
        for (uint32_t offset : {globals_offset::stream_remaining, globals_offset::stream_cursor,
                                globals_offset::probabilities, globals_offset::kernel_size,
                                globals_offset::kernel_load_address}) {
            EXPECT_EQ(global(offset), untouched) << "globals word at offset " << offset;
        }

        // pb := 0, its count once if there is one; the same for lp; then lc.
        std::vector<uint32_t> expected{globals_offset::pb};
        if (c.pb != 0) expected.push_back(globals_offset::pb);
        expected.push_back(globals_offset::lp);
        if (c.lp != 0) expected.push_back(globals_offset::lp);
        expected.push_back(globals_offset::lc);
        EXPECT_EQ(stores, expected);

        // The values behind those stores: run the split again and again, one
        // instruction further each time, and look at the words in between.
        // The last run goes to the return.
        const uint64_t length = board->call("split_properties", {c.properties}).instructions;
        value_history pb{untouched}, lp{untouched}, lc{untouched};
        for (uint64_t limit = 1; limit <= length + 1; ++limit) {
            poison_globals();
            board->call("split_properties", {c.properties}, limit <= length ? limit : 100'000'000ull);
            for (auto [history, offset] : {std::pair<value_history*, uint32_t>{&pb, globals_offset::pb},
                                           {&lp, globals_offset::lp}, {&lc, globals_offset::lc}}) {
                if (global(offset) != history->back()) history->push_back(global(offset));
            }
        }
        const auto stored = [](uint32_t count) {
            return count == 0 ? value_history{untouched, 0} : value_history{untouched, 0, count};
        };
        EXPECT_EQ(pb, stored(c.pb));
        EXPECT_EQ(lp, stored(c.lp));
        EXPECT_EQ(lc, (value_history{untouched, c.lc}));
    }
}

}  // namespace
