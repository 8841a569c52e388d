// The LZMA decoder's portable core: probability model, range decoder and
// symbol loop, in one pass from the range-coded data to the output, which is
// also the dictionary.
//
// Built freestanding for the target (no .rodata, no calls, no jump tables)
// and for the host. Every primitive is expanded in place in the symbol loop,
// so that the range decoder's four words stay in registers. A primitive that
// finds the input used up returns false and its caller gives up at once,
// before anything more is read, written or stored; the compiler folds these
// returns into one branch to the end, off the paths that decode.

#include "loader/lzma_decoder.h"

// Unrolled loops and duplicated tails let the compiler lay out the tree walks
// and the copy without the jumps back to shared blocks: on MIPS 3.0 fewer
// instructions per output byte of a kernel (59.5 to 56.5), for 1 KB of code.
// Only this file; the rest of the loader is small and runs once.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("unroll-loops", "tracer")
#endif

#define LZMA_INLINE [[gnu::always_inline]] inline

namespace lzma {
namespace {

// ===========================================================================
// Probability model
// ===========================================================================

// A cell holds the probability, out of 2048, that the next bit is 0.
constexpr uint32_t probability_bits = 11;
constexpr uint32_t probability_scale = 1u << probability_bits;
constexpr uint32_t probability_start = probability_scale / 2;  // 0x400: even odds
// Each bit moves its cell 1/32 of the way towards the value decoded.
constexpr uint32_t adaptation_shift = 5;
// p + ((2048 - p) >> 5) equals p - ((p - 2017) >> 5) with an arithmetic
// shift, for every p; the second form needs no 2048 in a register.
constexpr int32_t zero_update_offset = probability_scale - (1u << adaptation_shift) + 1;

constexpr uint32_t state_count = 12;
// Cells indexed by pos_state leave room for pb 4, the most there can be.
constexpr uint32_t pos_states_max = 16;

// The groups, by first cell: together the 1846 fixed cells. The literal
// coders follow them.
constexpr uint32_t match_flags = 0;        // literal (0) or not (1), by lzma_state and pos_state
constexpr uint32_t rep_flags = 192;        // new match (0) or repeat (1), by lzma_state
constexpr uint32_t rep_g0_flags = 204;     // repeat of rep0 (0) or of rep1 to rep3 (1)
constexpr uint32_t rep_g1_flags = 216;     // repeat of rep1 (0) or of rep2 / rep3 (1)
constexpr uint32_t rep_g2_flags = 228;     // repeat of rep2 (0) or of rep3 (1)
constexpr uint32_t rep0_long_flags = 240;  // one-byte repeat (0) or rep0 with a length (1)
constexpr uint32_t slot_trees = 432;       // 6-bit distance slot, one tree per length class
constexpr uint32_t distance_trees = 688;   // reverse trees of the low bits of slots 4 to 13
constexpr uint32_t align_tree = 802;       // 4-bit reverse tree: the low bits of slots 14 to 63
constexpr uint32_t match_length_coder = 818;
constexpr uint32_t rep_length_coder = 1332;
constexpr uint32_t literal_coders = fixed_probability_cells;

// Within a length coder: two choices, 16 low and 16 middle 3-bit trees (one
// per pos_state) and one 8-bit high tree that all pos_states share.
constexpr uint32_t length_choice = 0;
constexpr uint32_t length_choice_2 = 1;
constexpr uint32_t length_low_trees = 2;
constexpr uint32_t length_mid_trees = 130;
constexpr uint32_t length_high_tree = 258;
constexpr uint32_t length_coder_cells = 514;
constexpr uint32_t length_tree_bits = 3;
constexpr uint32_t length_high_bits = 8;
constexpr uint32_t length_tree_values = 1u << length_tree_bits;

// Within a literal coder: the plain 8-bit tree, then the cells for a match
// bit of 0 and those for a match bit of 1, node m at 0x100 + 0x100 * bit + m.
constexpr uint32_t literal_bits = 8;
constexpr uint32_t literal_matched_cells = 0x100;

constexpr uint32_t slot_tree_bits = 6;
constexpr uint32_t slot_tree_cells = 1u << slot_tree_bits;
constexpr uint32_t length_classes = 4;  // the slot tree is picked by min(length value, 3)
constexpr uint32_t first_tree_slot = 4;
constexpr uint32_t first_direct_slot = 14;
constexpr uint32_t align_bits = 4;

constexpr uint32_t match_length_min = 2;
constexpr uint32_t end_marker_distance = 0xFFFFFFFFu;

static_assert(rep_flags == match_flags + state_count * pos_states_max, "cell layout");
static_assert(rep_g0_flags == rep_flags + state_count, "cell layout");
static_assert(rep_g1_flags == rep_g0_flags + state_count, "cell layout");
static_assert(rep_g2_flags == rep_g1_flags + state_count, "cell layout");
static_assert(rep0_long_flags == rep_g2_flags + state_count, "cell layout");
static_assert(slot_trees == rep0_long_flags + state_count * pos_states_max, "cell layout");
static_assert(distance_trees == slot_trees + length_classes * slot_tree_cells, "cell layout");
// Slots 4 to 13 take 1, 1, 3, 3, 7, 7, 15, 15, 31 and 31 cells.
static_assert(align_tree == distance_trees + 114, "cell layout");
static_assert(match_length_coder == align_tree + (1u << align_bits), "cell layout");
static_assert(length_high_tree + (1u << length_high_bits) == length_coder_cells, "cell layout");
static_assert(rep_length_coder == match_length_coder + length_coder_cells, "cell layout");
static_assert(literal_coders == rep_length_coder + length_coder_cells, "cell layout");
static_assert(literal_coders == fixed_probability_cells, "cell layout");
static_assert(literal_coder_cells == 3 * literal_matched_cells, "cell layout");

// Every cell, read later or not, starts at even odds; exactly `count` words.
LZMA_INLINE void fill_probabilities(uint32_t* probabilities, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        probabilities[i] = probability_start;
    }
}

// ===========================================================================
// Range decoder
// ===========================================================================

constexpr uint32_t range_top_bits = 24;  // a range below 1 << 24 takes one more input byte
constexpr uint32_t rc_init_bytes = 5;

struct range_decoder {
    const uint8_t* rc_position;  // next unread input byte; nothing at or behind rc_end is read
    const uint8_t* rc_end;       // one past the last input byte
    uint32_t rc_range;
    uint32_t rc_code;
};

// Takes the first five bytes. The first is shifted out again by the others,
// so its value is neither tested nor of any effect.
LZMA_INLINE bool rc_init(range_decoder& rc, const uint8_t* input, uint32_t input_size) {
    rc.rc_end = input + input_size;
    rc.rc_position = input;
    rc.rc_code = 0;
    for (uint32_t i = 0; i < rc_init_bytes; ++i) {
        if (rc.rc_position == rc.rc_end) {
            return false;
        }
        rc.rc_code = (rc.rc_code << 8) | *rc.rc_position++;
    }
    rc.rc_range = 0xFFFFFFFFu;
    return true;
}

// One step is always enough: after any bit the range is at least 1 << 17.
// Tested as a shift and a branch on zero: a compare with 1 << 24 needs the
// constant in a register, which the literal loop cannot spare. The shift
// path is kept out of line (without the hint the loop grows by 0.4
// instructions per byte on MIPS).
LZMA_INLINE bool rc_normalize(range_decoder& rc) {
    if (__builtin_expect((rc.rc_range >> range_top_bits) != 0, 1)) {
        return true;
    }
    if (rc.rc_position == rc.rc_end) {
        return false;
    }
    rc.rc_range <<= 8;
    rc.rc_code = (rc.rc_code << 8) | *rc.rc_position++;
    return true;
}

// A cell's probability after it decoded a 0, and after a 1.
LZMA_INLINE uint32_t adapted_to_zero(uint32_t probability) {
    return probability - static_cast<uint32_t>(static_cast<int32_t>(probability - zero_update_offset) >> adaptation_shift);
}
LZMA_INLINE uint32_t adapted_to_one(uint32_t probability) {
    return probability - (probability >> adaptation_shift);
}

// The range and code after a decision against `bound`; true for a 0. Both
// are picked from their two candidates before the branch on the bit, the
// code first: the bound is then dead where the range takes its place, and
// the compiler keeps the new range in one register on both paths, with no
// move where they join (about 1 instruction a byte less on both streams
// on MIPS than updating them in the branches).
LZMA_INLINE bool rc_pick(range_decoder& rc, uint32_t bound) {
    const bool zero = rc.rc_code < bound;
    rc.rc_code = zero ? rc.rc_code : rc.rc_code - bound;
    rc.rc_range = zero ? bound : rc.rc_range - bound;
    return zero;
}

// The bit decoders below (plain, tree, reverse, matched) each spell out
// normalise, load, pick: a helper for that shared prefix, tried, made the
// compiler lay out every walk differently, so each keeps its own shape.
//
// Decodes one bit with `cell`, updates the cell and appends the bit to
// `symbol`: symbol becomes 2 * symbol + bit * `one`. Flags start from a
// symbol of 0 and so get the bit itself. Tree walks keep their node as a byte
// offset (one = 4), which leaves the cell's address one addition away.
// Appending in each branch, rather than returning the bit, keeps the bit out
// of a register: two instructions less per bit on MIPS.
template <uint32_t one = 1>
LZMA_INLINE bool rc_decode_bit(range_decoder& rc, uint32_t& cell, uint32_t& symbol) {
    if (!rc_normalize(rc)) {
        return false;
    }
    const uint32_t probability = cell;
    const uint32_t bound = (rc.rc_range >> probability_bits) * probability;
    const bool zero = rc_pick(rc, bound);
    if (zero) {
        cell = adapted_to_zero(probability);
        symbol = symbol << 1;
    } else {
        cell = adapted_to_one(probability);
        symbol = (symbol << 1) + one;
    }
    return true;
}

// `count` (1 to 31; distances take 2 to 26) bits of even odds, most
// significant first, one normalisation test each. Branch-free: the bits
// are random, and a branch on them is mispredicted half of the time on a
// host (10 % of the host's time on a kernel). `inverse` collects each bit
// inverted behind a marker bit that reaches bit 31 with the last one, so
// the loop tests only the sign: no counter (0.6 instructions a byte less
// on the kernel on MIPS).
// One range test per four bits where the range allows (at least 1 << 27)
// was tried: below that, bits go singly until the next normalisation, so
// on a kernel only half of these bits came in fours, and the compiler's
// layout of the whole loop lost 2 instructions a byte on MIPS.
// `high` (below 1 << (31 - count)) starts below the marker, inverted, and
// comes out in front of the bits: value is (high << count) | bits, with no
// mask and no addition after the loop (kernel 0.08 instructions a byte
// less on MIPS).
LZMA_INLINE bool rc_decode_direct_bits(range_decoder& rc, uint32_t count, uint32_t high, uint32_t& value) {
    constexpr uint32_t marker_end = 31;
    const uint32_t marker = 1u << (marker_end - count);
    uint32_t inverse = ((marker << 1) - 1) ^ high;
    do {
        if (!rc_normalize(rc)) {
            return false;
        }
        rc.rc_range >>= 1;
        rc.rc_code -= rc.rc_range;
        // The code was below twice the new range, so it went negative (all
        // ones here) exactly for a 0, which gives the range back.
        // A mask, not a select of the code: a select is a movz on MIPS (0.6
        // instructions a byte less on a kernel), but a branch on the host.
        const uint32_t zero_mask = static_cast<uint32_t>(static_cast<int32_t>(rc.rc_code) >> 31);
        rc.rc_code += rc.rc_range & zero_mask;
        inverse = (inverse << 1) - zero_mask;  // + 1 for a 0
    } while (static_cast<int32_t>(inverse) >= 0);
    value = ~inverse;
    return true;
}

constexpr uint32_t node_size = sizeof(uint32_t);  // tree nodes are walked as byte offsets

LZMA_INLINE uint32_t& node_cell(uint32_t* tree, uint32_t node_offset) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(tree) + node_offset);
}

// A tree of `bits` levels from node 1, the first bit most significant.
// Unrolled: the 8-bit walk of plain literals takes more than half of all bits.
LZMA_INLINE bool bit_tree_decode(range_decoder& rc, uint32_t* tree, uint32_t bits, uint32_t& value) {
    uint32_t node = node_size;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < bits; ++i) {
        if (!rc_decode_bit<node_size>(rc, node_cell(tree, node), node)) {
            return false;
        }
    }
    value = node / node_size - (1u << bits);
    return true;
}

// The same walk with the node kept as its cell's address: the next node's
// cell is at 2 * address - tree (one cell on for a 1), so that the cell of
// every level is a shift and a subtraction away, with no tree offset to
// add back: for the length and slot trees, whose tree address the compiler
// otherwise splits in two, 0.2 and 0.4 instructions a byte less on MIPS
// (corpus, kernel). The plain literal walk and the reverse trees keep
// offsets: by address they took 0.2 to 1 instruction a byte more.
LZMA_INLINE bool rc_decode_tree_bit(range_decoder& rc, uintptr_t& cell_address, uintptr_t tree) {
    if (!rc_normalize(rc)) {
        return false;
    }
    uint32_t& cell = *reinterpret_cast<uint32_t*>(cell_address);
    const uint32_t probability = cell;
    const uint32_t bound = (rc.rc_range >> probability_bits) * probability;
    const bool zero = rc_pick(rc, bound);
    if (zero) {
        cell = adapted_to_zero(probability);
        cell_address = 2 * cell_address - tree;
    } else {
        cell = adapted_to_one(probability);
        cell_address = 2 * cell_address - tree + node_size;
    }
    return true;
}

// `first` is the value of the tree's first leaf: the length trees give the
// match length itself, its minimum folded into the subtraction of the leaf
// offset.
LZMA_INLINE bool address_tree_decode(range_decoder& rc, uint32_t* tree, uint32_t bits, uint32_t first,
                                     uint32_t& value) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(tree);
    uintptr_t cell_address = base + node_size;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < bits; ++i) {
        if (!rc_decode_tree_bit(rc, cell_address, base)) {
            return false;
        }
    }
    value = static_cast<uint32_t>((cell_address - base) / node_size) - (1u << bits) + first;
    return true;
}

// One bit of a reverse tree: as rc_decode_bit, and a 1 adds `weight`, its
// place in the value, to `value` in its own branch (the value is not
// worked out of the node afterwards).
LZMA_INLINE bool rc_decode_reverse_bit(range_decoder& rc, uint32_t& cell, uint32_t& node, uint32_t& value,
                                       uint32_t weight) {
    if (!rc_normalize(rc)) {
        return false;
    }
    const uint32_t probability = cell;
    const uint32_t bound = (rc.rc_range >> probability_bits) * probability;
    const bool zero = rc_pick(rc, bound);
    if (zero) {
        cell = adapted_to_zero(probability);
        node = node << 1;
    } else {
        cell = adapted_to_one(probability);
        node = (node << 1) + node_size;
        value += weight;
    }
    return true;
}

// The same walk, but the first bit decoded is the least significant; its
// bits are added to `value`. Unrolled where `bits` is a constant.
LZMA_INLINE bool reverse_bit_tree_decode(range_decoder& rc, uint32_t* tree, uint32_t bits, uint32_t& value) {
    uint32_t node = node_size;
    const uint32_t end = 1u << bits;
    uint32_t weight = 1;
#pragma GCC unroll 4
    do {
        if (!rc_decode_reverse_bit(rc, node_cell(tree, node), node, value, weight)) {
            return false;
        }
        weight <<= 1;
    } while (weight != end);
    return true;
}

// Input that ends where a normalisation would need one more byte is short,
// though every symbol is decoded; that byte itself is not read.
LZMA_INLINE bool rc_final_check(const range_decoder& rc) {
    return !((rc.rc_range >> range_top_bits) == 0 && rc.rc_position == rc.rc_end);
}

// ===========================================================================
// Literals
// ===========================================================================

// The coder of the next literal: ((output_position & literal_pos_mask) << lc)
// + (previous_byte >> (8 - lc)). `context` is (output_position << 8) |
// previous_byte, formed where the byte is written; `literal_select_mask`
// keeps literal_pos_mask << 8 and the byte's top lc bits, and
// `literal_stride`, 12 << lc, is the coder size in bytes (3072) divided by
// 1 << (8 - lc), exact as 3072 is 3 << 10. One mul thus does the shift, the
// multiply by 768 and the scale: 0.7 instructions per byte less on MIPS
// than shifts. (The constant 3072 with a mul is folded back into shifts.)
LZMA_INLINE uint32_t* literal_coder(uint32_t* literal_base, uint32_t context, uint32_t literal_select_mask,
                                    uint32_t literal_stride) {
    const uint32_t offset = (context & literal_select_mask) * literal_stride;
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(literal_base) + offset);
}

// One bit of a matched literal while all bits before it equalled the match
// byte's: `match_bits` is the match byte scaled to a cell offset, shifted
// one place left per bit, so that its bit 10 is this bit's match bit, which
// picks the matched half. `differs` is not zero where the bit decoded
// differs from it: the match half itself for a 0, the other half for a 1,
// so that no compare makes a flag of it (kernel 0.15 instructions a byte
// less on MIPS).
LZMA_INLINE bool matched_literal_bit(range_decoder& rc, uint32_t* coder, uint32_t& match_bits, uint32_t& node,
                                     uint32_t& differs) {
    constexpr uint32_t matched_offset = literal_matched_cells * node_size;
    match_bits <<= 1;
    const uint32_t match_half = match_bits & matched_offset;
    if (!rc_normalize(rc)) {
        return false;
    }
    // The matched cells' offset last, where it goes into the load's own
    // offset (0.2 instructions a byte less on MIPS than adding it first).
    uint32_t& cell = (&node_cell(coder, match_half + node))[literal_matched_cells];
    const uint32_t probability = cell;
    const uint32_t bound = (rc.rc_range >> probability_bits) * probability;
    const bool zero = rc_pick(rc, bound);
    if (zero) {
        cell = adapted_to_zero(probability);
        node = node << 1;
        differs = match_half;
    } else {
        cell = adapted_to_one(probability);
        node = (node << 1) + node_size;
        differs = match_half ^ matched_offset;
    }
    return true;
}

// While every bit so far equals the match byte's bit at the same place, the
// matched cells of that bit serve; after the first difference, the plain
// tree. Unrolled: each matched bit that differs jumps into the plain walk at
// the next bit, which all of them share. Gives the byte's final node, 0x100
// to 0x1FF.
LZMA_INLINE bool matched_literal_decode(range_decoder& rc, uint32_t* coder, uint32_t match_byte, uint32_t& value) {
    uint32_t match_bits = match_byte * node_size;
    uint32_t node = node_size;
    uint32_t differs;
    static_assert(literal_bits == 8, "the walk below is unrolled for 8 bits");
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    if (differs) goto plain_from_1;
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    if (differs) goto plain_from_2;
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    if (differs) goto plain_from_3;
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    if (differs) goto plain_from_4;
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    if (differs) goto plain_from_5;
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    if (differs) goto plain_from_6;
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    if (differs) goto plain_from_7;
    if (!matched_literal_bit(rc, coder, match_bits, node, differs)) return false;
    goto done;
plain_from_1:
    if (!rc_decode_bit<node_size>(rc, node_cell(coder, node), node)) return false;
plain_from_2:
    if (!rc_decode_bit<node_size>(rc, node_cell(coder, node), node)) return false;
plain_from_3:
    if (!rc_decode_bit<node_size>(rc, node_cell(coder, node), node)) return false;
plain_from_4:
    if (!rc_decode_bit<node_size>(rc, node_cell(coder, node), node)) return false;
plain_from_5:
    if (!rc_decode_bit<node_size>(rc, node_cell(coder, node), node)) return false;
plain_from_6:
    if (!rc_decode_bit<node_size>(rc, node_cell(coder, node), node)) return false;
plain_from_7:
    if (!rc_decode_bit<node_size>(rc, node_cell(coder, node), node)) return false;
done:
    value = node / node_size;
    return true;
}

// The state is kept scaled by state_step, the bytes of one row of
// match_flags cells: the cell of a state and pos_state is then two additions
// from the table, one instruction less per symbol on MIPS.
constexpr uint32_t state_step = pos_states_max * node_size;

// A literal takes a state below 4 to 0, 4 to 9 to 3 less, 10 and 11 to 6
// less; each is worked out where the state's range is known.
// The plain literal's rule as a clamp of state - 3 at 0: a move on its sign
// rather than a branch out of line for the common state 0 (0.2 instructions
// per byte on MIPS).
LZMA_INLINE uint32_t state_after_plain_literal(uint32_t state) {
    const int32_t less = static_cast<int32_t>(state - 3 * state_step);
    return less < 0 ? 0 : static_cast<uint32_t>(less);
}
LZMA_INLINE uint32_t state_after_matched_literal(uint32_t state) {
    return state < 10 * state_step ? state - 3 * state_step : state - 6 * state_step;
}

// The cell of a flag group indexed by the state alone, and of one indexed by
// the state and pos_state.
LZMA_INLINE uint32_t& state_cell(uint32_t* probabilities, uint32_t group, uint32_t state) {
    return node_cell(probabilities + group, state / pos_states_max);
}
LZMA_INLINE uint32_t& state_pos_cell(uint32_t* probabilities, uint32_t group, uint32_t state, uint32_t pos_state) {
    return node_cell(probabilities + group, state + pos_state * node_size);
}

// ===========================================================================
// Lengths
// ===========================================================================

// The match length, 2 to 273.
LZMA_INLINE bool length_decode(range_decoder& rc, uint32_t* coder, uint32_t pos_state, uint32_t& length) {
    uint32_t choice = 0;
    if (!rc_decode_bit(rc, coder[length_choice], choice)) {
        return false;
    }
    if (choice == 0) {
        return address_tree_decode(rc, coder + length_low_trees + pos_state * length_tree_values, length_tree_bits,
                                   match_length_min, length);
    }
    choice = 0;
    if (!rc_decode_bit(rc, coder[length_choice_2], choice)) {
        return false;
    }
    if (choice == 0) {
        return address_tree_decode(rc, coder + length_mid_trees + pos_state * length_tree_values, length_tree_bits,
                                   match_length_min + length_tree_values, length);
    }
    return address_tree_decode(rc, coder + length_high_tree, length_high_bits,
                               match_length_min + 2 * length_tree_values, length);
}

// ===========================================================================
// Matches and repeats
// ===========================================================================

constexpr uint32_t first_match_state = 7 * state_step;  // states from 7 on follow a match or repeat

LZMA_INLINE uint32_t state_after_match(uint32_t state) {
    return state < first_match_state ? 7 * state_step : 10 * state_step;
}
LZMA_INLINE uint32_t state_after_rep(uint32_t state) {
    return state < first_match_state ? 8 * state_step : 11 * state_step;
}
LZMA_INLINE uint32_t state_after_short_rep(uint32_t state) {
    return state < first_match_state ? 9 * state_step : 11 * state_step;
}

// The distance of a new match, 0 to 0xFFFFFFFF, from its slot and the bits
// behind it; the bits added never overlap the slot's base.
// The slot tree is that of the length class, min(length - 2, 3); the
// minimum goes into the tree's constant offset, not into the length.
LZMA_INLINE bool distance_decode(range_decoder& rc, uint32_t* probabilities, uint32_t length,
                                 uint32_t& distance) {
    constexpr uint32_t last_class_length = match_length_min + length_classes - 1;
    const uint32_t class_length = length < last_class_length ? length : last_class_length;
    uint32_t* const slot_tree =
        probabilities + slot_trees - match_length_min * slot_tree_cells + class_length * slot_tree_cells;
    // The slot's leaf node, slot_tree_cells + slot, is used as it is: the
    // tests and the slot's fields take its offset in their constants, and
    // only the smallest distances subtract it (0.1 instructions a byte
    // less on both streams on MIPS).
    uint32_t leaf;
    if (!address_tree_decode(rc, slot_tree, slot_tree_bits, slot_tree_cells, leaf)) {
        return false;
    }
    if (leaf < slot_tree_cells + first_tree_slot) {
        distance = leaf - slot_tree_cells;
        return true;
    }
    static_assert(slot_tree_cells % 2 == 0, "the leaf's low bit is the slot's");
    const uint32_t bits = (leaf >> 1) - slot_tree_cells / 2 - 1;
    const uint32_t base = (2 | (leaf & 1)) << bits;
    if (leaf < slot_tree_cells + first_direct_slot) {
        // Packed trees: node 0 of each is the last cell of the one before.
        distance = base;
        // As a byte offset from a constant base: no wrapped cell index
        // to scale.
        uint32_t* const tree =
            &node_cell(probabilities + distance_trees - 1, (base + slot_tree_cells - leaf) * node_size);
        return reverse_bit_tree_decode(rc, tree, bits, distance);
    }
    uint32_t upper;  // the slot's base and the direct bits, above the align bits
    if (!rc_decode_direct_bits(rc, bits - align_bits, 2 | (leaf & 1), upper)) {
        return false;
    }
    distance = upper << align_bits;
    return reverse_bit_tree_decode(rc, probabilities + align_tree, align_bits, distance);
}

// Words at any byte address, for the match copy: a load or store of one
// (lwl/lwr or swl/swr on MIPS) never goes through memcpy.
typedef uint32_t unaligned_word __attribute__((aligned(1), may_alias));
constexpr uint32_t word_size = sizeof(uint32_t);

LZMA_INLINE void copy_word(uint8_t* to, const uint8_t* from) {
    *reinterpret_cast<unaligned_word*>(to) = *reinterpret_cast<const unaligned_word*>(from);
}

// Copies `length` (1 or more) bytes from rep0 back, upward, as if one at a
// time, each read after the one before it is written: a distance shorter
// than the length repeats the last rep0 bytes. With rep0 of at least a word
// every byte a word reads is written before, so words move; the last word
// ends exactly at the match's end, overlapping the one before it, and
// nothing behind the match is written. Gives the match's last byte, the
// next literal's context, from where the copy has it at hand (0.1
// instructions a byte less on a kernel on MIPS than loaded afterwards).
LZMA_INLINE uint32_t copy_match(uint8_t* output, uint32_t output_position, uint32_t rep0, uint32_t length) {
    uint8_t* to = output + output_position;
    const uint8_t* from = to - rep0;
    if (length < word_size) {
        uint32_t byte = from[0];
        to[0] = static_cast<uint8_t>(byte);
        if (length > 1) {
            byte = from[1];
            to[1] = static_cast<uint8_t>(byte);
            if (length > 2) {
                byte = from[2];
                to[2] = static_cast<uint8_t>(byte);
            }
        }
        return byte;
    }
    if (rep0 >= word_size) {
        uint8_t* const last = to + length - word_size;
        // From the match's own source: no negated rep0 to add (kernel
        // 0.12 instructions a byte less on MIPS, corpus 0.06 more).
        const uint8_t* const last_from = from + length - word_size;
        // The first word before the loop's test: most matches are no
        // longer than two words (0.1 instructions a byte less on a kernel).
        copy_word(to, from);
        to += word_size;
        from += word_size;
        while (to < last) {
            copy_word(to, from);
            to += word_size;
            from += word_size;
        }
        copy_word(last, last_from);
        return last[word_size - 1];
    }
    // Unrolled by 4 rather than by the 8 of unroll-loops: the shorter
    // remainder dispatch pays more than the longer loop costs.
    uint32_t byte;
#pragma GCC unroll 4
    do {
        byte = *from++;
        *to++ = static_cast<uint8_t>(byte);
    } while (--length != 0);
    return byte;
}

#if __STDC_HOSTED__
thread_local decode_end last_end;
#endif

}  // namespace

// ===========================================================================
// The symbol loop
// ===========================================================================

decode_result decode(const uint8_t* input, uint32_t input_size, uint8_t* output, uint32_t output_size,
                     uint32_t lc, uint32_t lp, uint32_t pb, uint32_t* probabilities) {
    // init_probabilities: the table and everything that depends only on lc,
    // lp and pb, once.
    const uint32_t pos_state_mask = (1u << pb) - 1;
    const uint32_t literal_pos_mask = (1u << lp) - 1;
    const uint32_t literal_stride = (literal_coder_cells * node_size) >> (8 - lc);
    const uint32_t literal_select_mask = (literal_pos_mask << 8) | ((0xFFu >> (8 - lc)) << (8 - lc));
    fill_probabilities(probabilities, probability_cells(lc, lp));
    uint32_t* const literal_base = probabilities + literal_coders;
    uint32_t* const match_length = probabilities + match_length_coder;
    uint32_t* const rep_length = probabilities + rep_length_coder;

    range_decoder rc;
    if (!rc_init(rc, input, input_size)) {
        return data_error;
    }

    // Every rep distance is 1 or has passed the distance test below, so it is
    // at most output_position; the one exception is the start, with all four
    // at 1 and nothing written. A state of 7 or more comes only after a match
    // or repeat has written a byte, so a matched literal never meets it.
    uint32_t output_position = 0;
    // (output_position << 8) | the byte before it, 0 at the start. A literal
    // forms it from its final node, 0x100 + byte, and its own position: the
    // 0x100 is the step to the next position. 0.7 instructions per byte
    // less on MIPS than joining position and byte before each literal.
    uint32_t literal_context = 0;
    uint32_t lzma_state = 0;
    uint32_t rep0 = 1;
    uint32_t rep1 = 1;
    uint32_t rep2 = 1;
    uint32_t rep3 = 1;

    // (Separate loop heads after a literal and after a match, which would
    // need no test of the state before a literal, were tried: the literal
    // tree lost its one-addition cell addresses, no fewer instructions.)
    // Tested for equality: a copy is cut at the output size, so the position
    // never passes it, and one branch on two registers needs no compare
    // (0.3 instructions a byte less on MIPS).
    while (output_position != output_size) {
        const uint32_t pos_state = output_position & pos_state_mask;
        uint32_t bit = 0;
        if (!rc_decode_bit(rc, state_pos_cell(probabilities, match_flags, lzma_state, pos_state), bit)) {
            return data_error;
        }

        // ---- literal
        if (bit == 0) {
            uint32_t* const coder =
                literal_coder(literal_base, literal_context, literal_select_mask, literal_stride);
            uint32_t node;  // the final node, 0x100 + the byte
            // Plain literals are the common case: with the hint their tree
            // is laid out straight on, 0.5 instructions per byte less on MIPS.
            if (__builtin_expect(lzma_state < first_match_state, 1)) {
                if (!bit_tree_decode(rc, coder, literal_bits, node)) {
                    return data_error;
                }
                node += 1u << literal_bits;
                lzma_state = state_after_plain_literal(lzma_state);
            } else {
                if (!matched_literal_decode(rc, coder, output[output_position - rep0], node)) {
                    return data_error;
                }
                lzma_state = state_after_matched_literal(lzma_state);
            }
            output[output_position] = static_cast<uint8_t>(node);
            literal_context = (output_position << 8) + node;
            ++output_position;
            continue;
        }

        uint32_t length;
        bit = 0;
        if (!rc_decode_bit(rc, state_cell(probabilities, rep_flags, lzma_state), bit)) {
            return data_error;
        }
        if (bit == 0) {
            // ---- new match: the history moves back one place
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            lzma_state = state_after_match(lzma_state);
            if (!length_decode(rc, match_length, pos_state, length)) {
                return data_error;
            }
            uint32_t distance;
            if (!distance_decode(rc, probabilities, length, distance)) {
                return data_error;
            }
            // One test for both the end marker, distance 0xFFFFFFFF, and a
            // match reaching before the first byte, sorted out off the path.
            if (distance >= output_position) {
                if (distance == end_marker_distance) {
                    break;  // nothing is written for it
                }
                return data_error;
            }
            rep0 = distance + 1;
            goto copy;
        } else {
            bit = 0;
            if (!rc_decode_bit(rc, state_cell(probabilities, rep_g0_flags, lzma_state), bit)) {
                return data_error;
            }
            if (bit == 0) {
                bit = 0;
                if (!rc_decode_bit(rc, state_pos_cell(probabilities, rep0_long_flags, lzma_state, pos_state),
                                   bit)) {
                    return data_error;
                }
                if (bit == 0) {
                    // ---- one-byte repeat: no length, no distance test, but
                    // there must be a byte to repeat
                    if (output_position == 0) {
                        return data_error;
                    }
                    lzma_state = state_after_short_rep(lzma_state);
                    const uint32_t byte = output[output_position - rep0];
                    output[output_position++] = static_cast<uint8_t>(byte);
                    literal_context = (output_position << 8) | byte;
                    continue;
                }
                // ---- repeat of rep0 with a length: the history stays
            } else {
                // ---- repeat of rep1, rep2 or rep3: it moves to rep0, those
                // before it move back one place
                bit = 0;
                if (!rc_decode_bit(rc, state_cell(probabilities, rep_g1_flags, lzma_state), bit)) {
                    return data_error;
                }
                uint32_t distance;
                if (bit == 0) {
                    distance = rep1;
                } else {
                    bit = 0;
                    if (!rc_decode_bit(rc, state_cell(probabilities, rep_g2_flags, lzma_state), bit)) {
                        return data_error;
                    }
                    if (bit == 0) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            lzma_state = state_after_rep(lzma_state);
            if (!length_decode(rc, rep_length, pos_state, length)) {
                return data_error;
            }
        }

        // A repeat's rep0 is tested here, a new match's was above (0.3
        // instructions a byte less on a kernel on MIPS than one shared test
        // behind a separate one for the end marker): never from before the
        // first output byte (a rep0 with its top bit set fails as well).
        if (rep0 > output_position) {
            return data_error;
        }
    copy:
        // ---- the copy of a new match or a repeat with a length, cut at the
        // output size without a report
        const uint32_t room = output_size - output_position;
        if (length > room) {
            length = room;
        }
        const uint32_t last_byte = copy_match(output, output_position, rep0, length);
        output_position += length;
        literal_context = (output_position << 8) | last_byte;
    }

#if __STDC_HOSTED__
    last_end = {static_cast<uint32_t>(rc.rc_position - input), output_position, rc.rc_range, rc.rc_code};
#endif
    return rc_final_check(rc) ? decode_ok : data_error;
}

#if __STDC_HOSTED__
decode_end last_decode_end() { return last_end; }
#endif

}  // namespace lzma
