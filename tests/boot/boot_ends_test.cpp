// The three ends of a boot, byte for byte on the wire, and the globals that
// each leaves behind.

#include <gtest/gtest.h>

#include "host/stream_header.h"
#include "tests/boot/boot_expectations.h"

namespace boot_test {
namespace {

constexpr std::array<uint32_t, 4> boot_args = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

// Makes a 13-byte LZMA header and 32 bytes of filler behind it. The header is the properties byte,
// the dictionary size in little-endian order (00 00 80 00 is 0x00800000, 8 MiB) and eight bytes
// for the uncompressed size.
bytes stream_with_properties(uint8_t properties, uint64_t size) {
    bytes stream = {properties, 0x00, 0x00, 0x80, 0x00};
    // Five bytes are in place so far; this adds eight zero bytes, so that the size field exists
    // before it is set.
    stream.resize(13);
    host::set_uncompressed_size(stream, size);
    // A fixed pattern, not the output of an encoder, so a test that uses it can't expect a
    // particular kernel back. The cast wraps at 256: i = 7 gives 259, stored as 3.
    for (int i = 0; i < 32; ++i) stream.push_back(uint8_t(i * 37));
    return stream;
}

TEST(boot_ends, kernel_started) {
    const built_image image = build_from_kernel("kernel_started", kernel_like(4096, 1));
    board::emulated_board board;
    const auto result = board.boot(image.boot_image_path, boot_args, board::loader_boot_options());
    // An ASSERT, because the wire bytes mean little if the boot ended elsewhere; the output is
    // printed to show how far it got.
    ASSERT_EQ(result.reason, board::stop_reason::handed_off) << board.uart_output();
    EXPECT_EQ(board.uart_output(), kernel_started_on_wire);
}

class properties_refused : public ::testing::TestWithParam<uint8_t> {};

// The refusal has to come after the header is read and before the decoder sets anything up. The
// globals show the first half of that, the zero decoder fields and the untouched workspace the
// second.
TEST_P(properties_refused, halts_before_the_decoder_with_decoder_state_zero) {
    const bytes stream = stream_with_properties(GetParam(), 100);
    const built_image image = build_from_stream("refused_" + std::to_string(GetParam()), stream);
    board::emulated_board board;
    const uint32_t workspace = image.symbol("stack_top");
    // The workspace starts at stack_top, where the probability table would go. The pattern has to
    // be laid down before the boot, so that a first write to the table would show.
    board.fill_memory(workspace, 64, 0xA5);
    const auto result = board.boot(image.boot_image_path, boot_args, board::loader_boot_options());

    ASSERT_EQ(result.reason, board::stop_reason::halted);
    EXPECT_EQ(board.uart_output(), properties_refused_on_wire);
    EXPECT_EQ(global_word(board, image, globals_offset::lc), 0u);
    EXPECT_EQ(global_word(board, image, globals_offset::lp), 0u);
    EXPECT_EQ(global_word(board, image, globals_offset::pb), 0u);
    EXPECT_EQ(global_word(board, image, globals_offset::probabilities), 0u);
    // The size follows the properties byte in the header, so a value of 100 shows that the whole
    // header was taken in although its first byte is refused.
    EXPECT_EQ(global_word(board, image, globals_offset::kernel_size), 100u);
    EXPECT_EQ(global_word(board, image, globals_offset::kernel_load_address), memory_map::kernel_load_address);
    // The cursor stands just behind the 13 header bytes. The stream is 45 bytes long, so 32
    // remain.
    EXPECT_EQ(global_word(board, image, globals_offset::stream_cursor), image.symbol("compressed_stream_start") + 13);
    EXPECT_EQ(global_word(board, image, globals_offset::stream_remaining), stream.size() - 13);
    EXPECT_EQ(board.read_word(workspace), 0xA5A5A5A5u) << "the probability table was touched";
}

// The properties byte is (pb * 5 + lp) * 9 + lc with lc at most 8 and lp and pb at most 4, so the
// largest valid one is (4 * 5 + 4) * 9 + 8 = 224. 225 is the first value past it and 255 the last
// a byte can hold.
INSTANTIATE_TEST_SUITE_P(boot_ends, properties_refused, ::testing::Values(225, 255));

TEST(boot_ends, accepts_properties_224) {
    const built_image image = build_from_stream("props_224", stream_with_properties(224, 100));
    board::emulated_board board(128u << 20);  // lc 8 lp 4: the table reaches past 32 MiB
    board.boot(image.boot_image_path, boot_args, board::loader_boot_options());
    // rfind with position 0 matches at the start only, so this is a prefix test. What follows the
    // prefix is left open, since the filler behind the header isn't a real stream.
    EXPECT_EQ(board.uart_output().rfind(banner_on_wire + "Decompressing kernel... ", 0), 0u) << board.uart_output();
    // 224 unpacks as 224 % 9 = 8 for lc, then 224 / 9 = 24, which gives 24 % 5 = 4 for lp and 24 /
    // 5 = 4 for pb.
    EXPECT_EQ(global_word(board, image, globals_offset::lc), 8u);
    EXPECT_EQ(global_word(board, image, globals_offset::lp), 4u);
    EXPECT_EQ(global_word(board, image, globals_offset::pb), 4u);
}

TEST(boot_ends, damaged_stream_ends_in_the_data_error) {
    const bytes kernel = kernel_like(20000, 2);
    bytes stream = compress("damaged", kernel);
    stream.resize(stream.size() / 2);  // the input runs out half way
    const built_image image = build_from_stream("damaged", stream);

    board::emulated_board board;
    const code_range flush = routine_range(image, "flush_cache_range");
    // Tracing must be on before the boot. The range is the routine's link address, where it runs
    // once start-up has copied the loader there.
    board.trace_range(flush.begin, flush.end);
    const auto result = board.boot(image.boot_image_path, boot_args, board::loader_boot_options());

    ASSERT_EQ(result.reason, board::stop_reason::halted);
    EXPECT_EQ(board.uart_output(), data_error_on_wire);
    EXPECT_TRUE(board.cpu_events().empty()) << "no cache pass over the kernel window after a data error";
    // These come from the header that mkbootimage wrote, whose properties byte is (2 * 5 + 2) * 9
    // + 1 = 109. The cut removes the stream's second half, so the header is still whole.
    EXPECT_EQ(global_word(board, image, globals_offset::lc), 1u);
    EXPECT_EQ(global_word(board, image, globals_offset::lp), 2u);
    EXPECT_EQ(global_word(board, image, globals_offset::pb), 2u);
    // A table address here, where the refused boots leave 0, tells that the decoder was started
    // and the error came from the data.
    EXPECT_EQ(global_word(board, image, globals_offset::probabilities), image.symbol("stack_top"));
    // The global is expected to stay at the header's end even though decoding has read further; it
    // isn't a measure of how much input was used.
    EXPECT_EQ(global_word(board, image, globals_offset::stream_cursor), image.symbol("compressed_stream_start") + 13);
}

// A size of 0 or one beyond the kernel window is refused after the
// "Decompressing" line and before the decoder starts.
class kernel_size_refused : public ::testing::TestWithParam<uint64_t> {};

TEST_P(kernel_size_refused, ends_in_the_data_error_without_decoding) {
    bytes stream = compress("size_" + std::to_string(GetParam()), kernel_like(3000, 3), {"--end-marker"});
    // The stream itself stays valid and only its size field changes, so a refusal can have no
    // other cause than the size.
    host::set_uncompressed_size(stream, GetParam());
    const built_image image = build_from_stream("size_" + std::to_string(GetParam()), stream);
    board::emulated_board board;
    const auto result = board.boot(image.boot_image_path, boot_args, board::loader_boot_options());

    ASSERT_EQ(result.reason, board::stop_reason::halted);
    EXPECT_EQ(board.uart_output(), data_error_on_wire);
    EXPECT_EQ(global_word(board, image, globals_offset::probabilities), 0u) << "the decoder ran";
    // The firmware loads the boot image at the kernel's address, and start-up copies the loader
    // away from there. Until the decoder writes, the window therefore still begins with the
    // image's own first bytes.
    EXPECT_EQ(board.read_memory(memory_map::kernel_load_address, 64),
              bytes(image.boot_image.segments[0].bytes.begin(), image.boot_image.segments[0].bytes.begin() + 64))
        << "the kernel window was written";
}

// Zero, the first size past the window, the largest 32-bit size, the all-ones value that means an
// unknown size in an LZMA header, and 2^32, whose low word is 0 and whose high word is 1.
INSTANTIATE_TEST_SUITE_P(boot_ends, kernel_size_refused,
                         ::testing::Values(0u, memory_map::kernel_window_size + 1ull, 0xFFFFFFFFull,
                                           0xFFFFFFFFFFFFFFFFull, 0x100000000ull));

// The largest size that fits is taken; an end marker ends the decoding early
// and the cache pass still covers the whole size.
TEST(boot_ends, whole_kernel_window_with_an_early_end_marker) {
    const bytes kernel = kernel_like(3000, 4);
    bytes stream = compress("window", kernel, {"--end-marker"});
    // The header now claims far more than the 3000 bytes the stream holds, so the end marker is
    // what stops the decoder.
    host::set_uncompressed_size(stream, memory_map::kernel_window_size);
    const built_image image = build_from_stream("window", stream);
    board::emulated_board board;
    // A mark 1 MiB into the window, far behind the real kernel but inside the claimed size. If it
    // survives, the decoder neither wrote nor cleared the rest of the window.
    board.fill_memory(memory_map::kernel_load_address + 0x100000, 16, 0xC3);
    const auto result = board.boot(image.boot_image_path, boot_args, board::loader_boot_options());

    ASSERT_EQ(result.reason, board::stop_reason::handed_off) << board.uart_output();
    EXPECT_EQ(board.uart_output(), kernel_started_on_wire);
    EXPECT_EQ(board.read_memory(memory_map::kernel_load_address, kernel.size()), kernel);
    EXPECT_EQ(board.read_memory(memory_map::kernel_load_address + 0x100000, 16), bytes(16, 0xC3));
}

}  // namespace
}  // namespace boot_test
