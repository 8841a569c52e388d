// Host speed of our decoder against liblzma's, measured in pairs: ours and
// liblzma alternately on the same in-memory stream, so that both see the
// machine in the same state; the ratio of each pair is liblzma's time over
// ours (above 1: ours is faster).
#pragma once

#include <cstdint>
#include <vector>

#include "bench/carried_stream.h"

namespace bench {

struct host_pairs {
    std::vector<double> ratios;   // one per pair, sorted
    double ours_best_seconds;
    double liblzma_best_seconds;
    double median_ratio() const;
};

// Decodes `pairs` timed pairs after untimed ones that warm caches and pages.
// Throws
// std::runtime_error if either decoder refuses the stream or the two outputs
// differ from `expected`.
host_pairs measure_host_pairs(const carried_stream& stream, const std::vector<uint8_t>& expected, uint32_t pairs);

}  // namespace bench
