/*
 * Maps enough whole pages for the requested bytes plus one page without access, and puts the bytes
 * right in front of it; the destructor unmaps both.
 */
#include "tests/decoder/guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace lzma_test {

guarded_buffer::guarded_buffer(size_t size) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t data_pages = (size + page - 1) / page;
    mapping_size_ = (data_pages + 1) * page;
    void* mapping = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::runtime_error("guarded_buffer: mmap failed");
    }
    mapping_ = static_cast<uint8_t*>(mapping);
    uint8_t* guard = mapping_ + data_pages * page;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        // No destructor runs when a constructor throws, so the mapping is released here.
        munmap(mapping_, mapping_size_);
        throw std::runtime_error("guarded_buffer: mprotect failed");
    }
    // Rounding slack stays in front: with 4096-byte pages, size 5000 starts at offset 3192.
    data_ = guard - size;
}

guarded_buffer::~guarded_buffer() { munmap(mapping_, mapping_size_); }

}  // namespace lzma_test
