// The layout of a fuzzer input, shared by the target and the seed writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_input {
constexpr size_t header_size = 4;  // properties byte, 3-byte output size
constexpr uint32_t output_size_limit = 1u << 18;
constexpr uint32_t widest_context = 8;  // lc + lp, folded down to this
}  // namespace fuzz_input
