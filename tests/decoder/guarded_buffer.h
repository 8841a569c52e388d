// Memory whose last accessible byte lies right in front of an inaccessible
// page, so that a read or write one byte past the end faults at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lzma_test {

class guarded_buffer {
public:
    explicit guarded_buffer(size_t size);
    ~guarded_buffer();
    guarded_buffer(const guarded_buffer&) = delete;
    guarded_buffer& operator=(const guarded_buffer&) = delete;

    uint8_t* data() { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* mapping_ = nullptr;
    size_t mapping_size_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace lzma_test
