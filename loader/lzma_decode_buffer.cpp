#include "loader/lzma_decoder.h"
extern "C" uint32_t lzma_decode_buffer() { return lzma::data_error; }
