// The check of a stream before it goes to flash: decoded whole by the
// loader's own decoder core (the host build of the code that runs on the
// board) and, where liblzma takes its properties (lc + lp <= 4), by liblzma
// too.
#pragma once

#include <cstdint>
#include <vector>

namespace mkbootimage {

// For a stream that passed check_stream (header, properties, size). Throws
// refusal, with one line saying what went wrong, where, and how many bytes
// were decoded, unless the data decode to exactly the header's size and
// end there: after that many bytes the range decoder has read every input
// byte and its code is 0 (the encoder's closing bytes), either at once or
// after an end marker that directly follows; and unless liblzma, where it
// can, decodes the very same bytes. Returns the decoded bytes.
std::vector<uint8_t> check_stream_decodes(const std::vector<uint8_t>& stream);

// For a stream just compressed from `kernel`: the same check, and the
// decoded bytes must be the kernel's.
void check_compressed_stream(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& kernel);

}  // namespace mkbootimage
