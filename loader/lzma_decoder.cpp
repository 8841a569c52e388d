#include "loader/lzma_decoder.h"
namespace lzma {
decode_result decode(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) { return data_error; }
}
