// A block allocated once at the largest size a target needs, of which only
// the last `size` bytes may be touched for one input: everything in front is
// poisoned, so an access outside is reported as for an exact heap block,
// without a fresh allocation (and its page faults) for every input.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <memory>

namespace fuzz_memory {

template <typename T>
class tail_block {
public:
    explicit tail_block(size_t capacity) : capacity_(capacity), block_(new T[capacity]) {}

    T* take(size_t size) {
        front_ = capacity_ - size;
        ASAN_POISON_MEMORY_REGION(block_.get(), front_ * sizeof(T));
        return block_.get() + front_;
    }
    void give_back() { ASAN_UNPOISON_MEMORY_REGION(block_.get(), front_ * sizeof(T)); }

private:
    size_t capacity_;
    size_t front_ = 0;
    std::unique_ptr<T[]> block_;
};

}  // namespace fuzz_memory
