#include "loader/stream.h"
extern "C" uint32_t stream_read_byte() { return 0; }
extern "C" void read_stream_header(uint8_t*) {}
extern "C" void split_properties(uint32_t) {}
