/*
 * Turns LZMA symbols into range-coded bytes and tracks beside them what a decoder would write.
 * Each symbol method picks cells by state_ and output position, sends its bits through
 * encode_bit() or encode_direct_bits(), then updates state_, reps_ and output_. Cells and output
 * position feed the coding of later symbols, so calls must come in stream order. After a failing
 * symbol bits are still coded, but output_ no longer grows.
 */
#include "tests/decoder/symbol_encoder.h"

#include <algorithm>

namespace lzma_test {

namespace {
// Cell layout of the format, spelled again on purpose: an independent check of the decoder's own.
constexpr uint32_t match_flags = 0;
constexpr uint32_t rep_flags = 192;
constexpr uint32_t rep_g0_flags = 204;
constexpr uint32_t rep_g1_flags = 216;
constexpr uint32_t rep_g2_flags = 228;
constexpr uint32_t rep0_long_flags = 240;
constexpr uint32_t slot_trees = 432;
constexpr uint32_t distance_trees = 688;
constexpr uint32_t align_tree = 802;
// A length coder takes 514 cells: 2 choice cells, 16 trees of 8 for each of the two short ranges,
// and 256 for the long one, so the next starts at 818 + 514 = 1332.
constexpr uint32_t match_length_coder = 818;
constexpr uint32_t rep_length_coder = 1332;
constexpr uint32_t literal_coders = 1846;
constexpr uint32_t literal_coder_cells = 0x300;

constexpr uint32_t range_top = 1u << 24;

// A literal leads to states 0 to 6, other symbols to 7 to 11, which is what literal() tests with
// state_ < 7. Three literals take state 11 to 5, 2 and 0.
uint32_t after_literal(uint32_t state) { return state < 4 ? 0 : state < 10 ? state - 3 : state - 6; }
uint32_t after_match(uint32_t state) { return state < 7 ? 7 : 10; }
uint32_t after_rep(uint32_t state) { return state < 7 ? 8 : 11; }
uint32_t after_short_rep(uint32_t state) { return state < 7 ? 9 : 11; }
}  // namespace

symbol_encoder::symbol_encoder(uint32_t lc, uint32_t lp, uint32_t pb)
    : lc_(lc), lp_(lp), pb_(pb), cells_(literal_coders + (literal_coder_cells << (lc + lp)), 0x400) {}

uint32_t symbol_encoder::pos_state() const { return output_position() & ((1u << pb_) - 1); }

uint32_t symbol_encoder::previous_byte() const { return output_.empty() ? 0 : output_.back(); }

// Bit 32 of low_ is a carry into bytes already shifted out. A top byte of 0xFF could still pass a
// later carry on, so it is only counted in cache_size_. With cache_ 0x12 and two such bytes
// waiting, a carry writes 0x13, 0x00, 0x00.
void symbol_encoder::shift_low() {
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
        const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
        uint8_t pending = cache_;
        do {
            bytes_.push_back(static_cast<uint8_t>(pending + carry));
            pending = 0xFF;
        } while (--cache_size_ != 0);
        cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    ++cache_size_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
}

// Made before each bit, as the decoder does, so that the range and the
// number of shifts are the decoder's own.
void symbol_encoder::normalize() {
    if (range_ < range_top) {
        // One shift is enough: from a range of 1 << 24, a cell of 31 still leaves 8192 * 31 =
        // 253952, which is above 1 << 16.
        range_ <<= 8;
        shift_low();
        ++shifts_;
    }
}

void symbol_encoder::encode_bit(uint32_t& cell, uint32_t bit) {
    normalize();
    // The cell is the chance of a 0 in 2048ths. A fresh 1024 becomes 1056 after a 0 and 992 after
    // a 1.
    const uint32_t bound = (range_ >> 11) * cell;
    if (bit == 0) {
        range_ = bound;
        cell += (2048 - cell) >> 5;
    } else {
        low_ += bound;
        range_ -= bound;
        cell -= cell >> 5;
    }
}

void symbol_encoder::encode_direct_bits(uint32_t value, uint32_t count) {
    while (count-- != 0) {
        normalize();
        range_ >>= 1;
        if ((value >> count) & 1) {
            low_ += range_;
        }
    }
}

// Highest bit first; m is a leading 1 followed by the bits coded so far. Value 5 in 3 bits uses
// cells 1, 3 and 6 behind first_cell.
void symbol_encoder::encode_tree(uint32_t first_cell, uint32_t bits, uint32_t value) {
    uint32_t m = 1;
    while (bits-- != 0) {
        const uint32_t bit = (value >> bits) & 1;
        encode_bit(cells_[first_cell + m], bit);
        m = 2 * m + bit;
    }
}

// Lowest bit first, with m built in coding order: value 6 in 3 bits uses cells 1, 2 and 5.
void symbol_encoder::encode_reverse_tree(uint32_t first_cell, uint32_t bits, uint32_t value) {
    uint32_t m = 1;
    for (uint32_t i = 0; i < bits; ++i) {
        const uint32_t bit = (value >> i) & 1;
        encode_bit(cells_[first_cell + m], bit);
        m = 2 * m + bit;
    }
}

// Trees cover lengths 2 to 9, 10 to 17 and 18 to 273. Must run before copy(), because pos_state()
// has to be that of the symbol's start.
void symbol_encoder::encode_length(uint32_t coder, uint32_t length) {
    const uint32_t value = length - 2;
    if (value < 8) {
        encode_bit(cells_[coder], 0);
        encode_tree(coder + 2 + 8 * pos_state(), 3, value);
    } else if (value < 16) {
        encode_bit(cells_[coder], 1);
        encode_bit(cells_[coder + 1], 0);
        encode_tree(coder + 130 + 8 * pos_state(), 3, value - 8);
    } else {
        encode_bit(cells_[coder], 1);
        encode_bit(cells_[coder + 1], 1);
        encode_tree(coder + 258, 8, value - 16);
    }
}

void symbol_encoder::encode_distance(uint32_t length, uint32_t distance) {
    uint32_t slot = distance;
    if (distance >= 4) {
        uint32_t top = 31;
        while ((distance >> top) == 0) {
            --top;
        }
        // The slot holds the position of the top bit and the bit below it. Distance 29 (binary
        // 11101) has top 4 and slot 9, so base is 24 and 5 is left for 3 more bits.
        slot = 2 * top + ((distance >> (top - 1)) & 1);
    }
    encode_tree(slot_trees + 64 * std::min<uint32_t>(length - 2, 3), 6, slot);
    if (slot < 4) {
        return;
    }
    const uint32_t bits = (slot >> 1) - 1;
    const uint32_t base = (2 | (slot & 1)) << bits;
    const uint32_t low = distance - base;
    if (slot < 14) {
        // Trees of different size are packed without gaps: slot 4 uses cell 688 alone, and slot 13
        // ends at 801, right before align_tree.
        encode_reverse_tree(distance_trees - 1 - slot + base, bits, low);
    } else {
        encode_direct_bits(low >> 4, bits - 4);
        encode_reverse_tree(align_tree, 4, low & 15);
    }
}

void symbol_encoder::copy(uint32_t length) {
    if (failed_) {
        return;
    }
    if (reps_[0] > output_position()) {
        failed_ = true;
        return;
    }
    // Byte by byte, since source and target may overlap: rep0 1 with length 5 repeats the last
    // byte five times.
    while (length-- != 0) {
        output_.push_back(output_[output_.size() - reps_[0]]);
    }
}

void symbol_encoder::literal(uint8_t byte) {
    encode_bit(cells_[match_flags + 16 * state_ + pos_state()], 0);
    const uint32_t coder_number =
        ((output_position() & ((1u << lp_) - 1)) << lc_) + (previous_byte() >> (8 - lc_));
    const uint32_t coder = literal_coders + literal_coder_cells * coder_number;
    uint32_t m = 1;
    if (state_ < 7) {
        encode_tree(coder, 8, byte);
    } else {
        // Behind a match the byte at rep0 selects the cells, up to and including the first bit
        // that differs; from there the plain tree goes on. The 0 keeps the lookup inside output_
        // after a failed match.
        const uint32_t match_byte =
            reps_[0] <= output_position() ? output_[output_.size() - reps_[0]] : 0;
        bool matched = true;
        for (int i = 7; i >= 0; --i) {
            const uint32_t bit = (byte >> i) & 1;
            if (matched) {
                const uint32_t match_bit = (match_byte >> i) & 1;
                encode_bit(cells_[coder + 0x100 + 0x100 * match_bit + m], bit);
                matched = bit == match_bit;
            } else {
                encode_bit(cells_[coder + m], bit);
            }
            m = 2 * m + bit;
        }
    }
    state_ = after_literal(state_);
    if (!failed_) {
        output_.push_back(byte);
    }
}

void symbol_encoder::match(uint32_t rep0, uint32_t length) {
    encode_bit(cells_[match_flags + 16 * state_ + pos_state()], 1);
    encode_bit(cells_[rep_flags + state_], 0);
    reps_[3] = reps_[2];
    reps_[2] = reps_[1];
    reps_[1] = reps_[0];
    state_ = after_match(state_);
    encode_length(match_length_coder, length);
    encode_distance(length, rep0 - 1);
    // Set before copy(), which takes its distance from reps_[0].
    reps_[0] = rep0;
    copy(length);
}

// Coded as a match of length 2 with the largest distance; state_, reps_ and the output stay as
// they were.
void symbol_encoder::end_marker() {
    encode_bit(cells_[match_flags + 16 * state_ + pos_state()], 1);
    encode_bit(cells_[rep_flags + state_], 0);
    encode_length(match_length_coder, 2);
    encode_distance(2, 0xFFFFFFFFu);
}

void symbol_encoder::repeat(uint32_t index, uint32_t length) {
    encode_bit(cells_[match_flags + 16 * state_ + pos_state()], 1);
    encode_bit(cells_[rep_flags + state_], 1);
    if (index == 0) {
        encode_bit(cells_[rep_g0_flags + state_], 0);
        encode_bit(cells_[rep0_long_flags + 16 * state_ + pos_state()], 1);
    } else {
        encode_bit(cells_[rep_g0_flags + state_], 1);
        if (index == 1) {
            encode_bit(cells_[rep_g1_flags + state_], 0);
        } else {
            encode_bit(cells_[rep_g1_flags + state_], 1);
            encode_bit(cells_[rep_g2_flags + state_], index == 2 ? 0 : 1);
        }
        // The chosen distance moves to the front: 5, 6, 7, 8 with index 2 becomes 7, 5, 6, 8.
        const uint32_t chosen = reps_[index];
        for (uint32_t i = index; i > 0; --i) {
            reps_[i] = reps_[i - 1];
        }
        reps_[0] = chosen;
    }
    state_ = after_rep(state_);
    encode_length(rep_length_coder, length);
    copy(length);
}

void symbol_encoder::short_repeat() {
    encode_bit(cells_[match_flags + 16 * state_ + pos_state()], 1);
    encode_bit(cells_[rep_flags + state_], 1);
    encode_bit(cells_[rep_g0_flags + state_], 0);
    encode_bit(cells_[rep0_long_flags + 16 * state_ + pos_state()], 0);
    state_ = after_short_rep(state_);
    if (failed_) {
        return;
    }
    // The only way to fail here: once there is output and failed_ is clear, reps_[0] is the
    // initial 1 or a distance that copy() accepted.
    if (output_.empty()) {
        failed_ = true;
        return;
    }
    output_.push_back(output_[output_.size() - reps_[0]]);
}

std::vector<uint8_t> symbol_encoder::finish() const {
    // On a copy, so that the decoder's model still describes the symbols.
    symbol_encoder closing = *this;
    closing.normalize();
    // Five shifts push out the cached byte and the four bytes of low_, giving bytes_read() bytes
    // in all, or one more if normalize() shifted.
    for (int i = 0; i < 5; ++i) {
        closing.shift_low();
    }
    return closing.bytes_;
}

std::vector<uint8_t> symbol_encoder::expected_output(uint32_t output_size) const {
    const size_t size = std::min<size_t>(output_.size(), output_size);
    return std::vector<uint8_t>(output_.begin(), output_.begin() + size);
}

uint32_t symbol_encoder::bytes_read() const { return 5 + shifts_; }

}  // namespace lzma_test
