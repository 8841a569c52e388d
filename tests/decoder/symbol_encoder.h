// A small LZMA encoder of given symbol sequences, for tests: a range encoder
// over the same probability model as the decoder, so that a test can write
// exactly the stream an edge case needs (a match that reaches too far back,
// an end marker first, a repeat before any output, ...), valid or not.
//
// It keeps a model of what a decoder does with the symbols: the output it
// writes, whether a symbol makes it fail, and how many input bytes it reads.
#pragma once

#include <cstdint>
#include <vector>

namespace lzma_test {

class symbol_encoder {
public:
    symbol_encoder(uint32_t lc, uint32_t lp, uint32_t pb);

    // The symbols. Distances are given as rep0 values: 1 is the byte written
    // last. Lengths are 2 to 273.
    void literal(uint8_t byte);
    void match(uint32_t rep0, uint32_t length);
    void repeat(uint32_t index, uint32_t length);  // rep0 (0) to rep3 (3), with a length
    void short_repeat();                           // one byte from rep0 back
    void end_marker();

    // The range-coded data of the symbols so far (the stream behind its
    // 13-byte header), with the range coder's closing bytes.
    std::vector<uint8_t> finish() const;

    // What a decoder writes for the symbols so far, up to the first symbol
    // that fails (the failing one writes nothing); `output_size` cuts it.
    std::vector<uint8_t> expected_output(uint32_t output_size = UINT32_MAX) const;
    // Whether a symbol so far makes a decoder stop with data_error.
    bool fails() const { return failed_; }

    // Input bytes that a decoder takes for the symbols so far: 5 to start,
    // then one for each normalisation before a bit. A decoder that stops
    // behind the last symbol so far reads none beyond these.
    uint32_t bytes_read() const;
    // Whether the range is below 1 << 24 behind the last bit, so that the
    // final check needs one more byte to lie behind bytes_read() (it does
    // not read it).
    bool final_check_needs_byte() const { return range_ < (1u << 24); }

    uint32_t output_position() const { return static_cast<uint32_t>(output_.size()); }
    // The probability table as the encoder left it, which is also how a
    // decoder of the same symbols leaves its own.
    const std::vector<uint32_t>& cells() const { return cells_; }

private:
    void encode_bit(uint32_t& cell, uint32_t bit);
    void encode_direct_bits(uint32_t value, uint32_t count);
    void encode_tree(uint32_t first_cell, uint32_t bits, uint32_t value);
    void encode_reverse_tree(uint32_t first_cell, uint32_t bits, uint32_t value);
    void encode_length(uint32_t coder, uint32_t length);
    void encode_distance(uint32_t length, uint32_t distance);
    void normalize();
    void shift_low();
    void copy(uint32_t length);
    uint32_t pos_state() const;
    uint32_t previous_byte() const;

    uint32_t lc_, lp_, pb_;
    std::vector<uint32_t> cells_;
    // range encoder
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    uint64_t cache_size_ = 1;
    uint32_t shifts_ = 0;  // normalisations after bits
    std::vector<uint8_t> bytes_;
    // the decoder's model
    uint32_t state_ = 0;
    uint32_t reps_[4] = {1, 1, 1, 1};
    std::vector<uint8_t> output_;
    bool failed_ = false;
};

}  // namespace lzma_test
