// The size of the decoder's probability table, in cells, by its own formula:
// the one place the fuzz targets take it from.
#pragma once

#include <cstdint>

#include "loader/lzma_decoder.h"

namespace fuzz_table {
inline uint32_t cells(uint32_t lc, uint32_t lp) { return lzma::probability_cells(lc, lp); }
}  // namespace fuzz_table
