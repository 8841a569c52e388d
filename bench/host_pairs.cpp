#include "bench/host_pairs.h"

#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "loader/lzma_decoder.h"

namespace bench {

namespace {

using clock = std::chrono::steady_clock;

// Untimed pairs first: caches, our output's pages and liblzma's dictionary
// (which may be set up anew before the old one is freed: two blocks) warm.
constexpr uint32_t warm_up_pairs = 2;

double seconds_since(clock::time_point start) {
    return std::chrono::duration<double>(clock::now() - start).count();
}

// Blocks that liblzma frees are kept and handed back for the next request of
// the same size: its dictionary is then allocated (and its pages touched)
// once, by the warm-up, and never inside a timed decode.
class block_cache {
public:
    block_cache() {
        allocator_.alloc = [](void* self, size_t count, size_t size) {
            return static_cast<block_cache*>(self)->allocate(count * size);
        };
        allocator_.free = [](void* self, void* block) { static_cast<block_cache*>(self)->release(block); };
        allocator_.opaque = this;
    }
    ~block_cache() {
        for (auto& block : blocks_) std::free(block.address);
    }
    block_cache(const block_cache&) = delete;
    block_cache& operator=(const block_cache&) = delete;
    const lzma_allocator* allocator() const { return &allocator_; }

private:
    struct block {
        void* address;
        size_t size;
        bool in_use;
    };
    void* allocate(size_t size) {
        for (auto& block : blocks_) {
            if (!block.in_use && block.size == size) {
                block.in_use = true;
                return block.address;
            }
        }
        void* address = std::malloc(size);
        if (address != nullptr) blocks_.push_back({address, size, true});
        return address;
    }
    void release(void* address) {
        for (auto& block : blocks_) {
            if (block.address == address) block.in_use = false;
        }
    }

    lzma_allocator allocator_ = {};
    std::vector<block> blocks_;
};

// liblzma's raw decoder for the stream, set up again after each decode,
// outside its timing.
class liblzma_decoder {
public:
    explicit liblzma_decoder(const carried_stream& stream) : stream_(stream) {
        lzma_.allocator = blocks_.allocator();
        options_.dict_size = stream.dictionary_size;
        options_.lc = stream.lc;
        options_.lp = stream.lp;
        options_.pb = stream.pb;
        options_.ext_flags = 0;
        options_.ext_size_low = stream.output_size;
        options_.ext_size_high = 0;
        start();
    }
    ~liblzma_decoder() { lzma_end(&lzma_); }
    liblzma_decoder(const liblzma_decoder&) = delete;
    liblzma_decoder& operator=(const liblzma_decoder&) = delete;

    // One whole decode into `output`; the time of lzma_code alone.
    double decode(std::vector<uint8_t>& output) {
        lzma_.next_in = stream_.data();
        lzma_.avail_in = stream_.data_size();
        lzma_.next_out = output.data();
        lzma_.avail_out = output.size();
        const auto begin = clock::now();
        lzma_ret ret;
        do {
            ret = lzma_code(&lzma_, LZMA_FINISH);
        } while (ret == LZMA_OK && lzma_.avail_out != 0);
        const double seconds = seconds_since(begin);
        if ((ret != LZMA_OK && ret != LZMA_STREAM_END) || lzma_.avail_out != 0) {
            throw std::runtime_error("liblzma refused the stream (" + std::to_string(ret) + ")");
        }
        start();  // ready for the next run, outside its timing
        return seconds;
    }

private:
    void start() {
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options_}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_decoder(&lzma_, filters) != LZMA_OK) {
            throw std::runtime_error("liblzma cannot set up a decoder for the stream");
        }
    }

    block_cache blocks_;  // before lzma_, which lzma_end returns its blocks to
    const carried_stream& stream_;
    lzma_options_lzma options_ = {};
    lzma_stream lzma_ = LZMA_STREAM_INIT;
};

}  // namespace

double host_pairs::median_ratio() const {
    const size_t n = ratios.size();
    return n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
}

host_pairs measure_host_pairs(const carried_stream& stream, const std::vector<uint8_t>& expected, uint32_t pairs) {
    std::vector<uint8_t> ours(stream.output_size);
    std::vector<uint8_t> theirs(stream.output_size);
    std::vector<uint32_t> table(lzma::probability_cells(stream.lc, stream.lp));
    liblzma_decoder liblzma(stream);

    host_pairs result{{}, 1e30, 1e30};
    for (uint32_t i = 0; i < warm_up_pairs + pairs; ++i) {
        const auto begin = clock::now();
        const lzma::decode_result decoded = lzma::decode(stream.data(), stream.data_size(), ours.data(),
                                                         stream.output_size, stream.lc, stream.lp, stream.pb,
                                                         table.data());
        const double ours_seconds = seconds_since(begin);
        if (decoded != lzma::decode_ok) {
            throw std::runtime_error("our decoder refused the stream");
        }
        const double liblzma_seconds = liblzma.decode(theirs);
        if (i < warm_up_pairs) {
            if (ours != expected || theirs != expected) {
                throw std::runtime_error("a host decode differs from the input");
            }
            continue;
        }
        result.ratios.push_back(liblzma_seconds / ours_seconds);
        result.ours_best_seconds = std::min(result.ours_best_seconds, ours_seconds);
        result.liblzma_best_seconds = std::min(result.liblzma_best_seconds, liblzma_seconds);
    }
    std::sort(result.ratios.begin(), result.ratios.end());
    return result;
}

}  // namespace bench
