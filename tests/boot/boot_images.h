// Boot images for the whole-boot tests, built by mkbootimage at test time
// around kernels and streams that each test makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/emulated_board.h"

namespace boot_test {

using bytes = std::vector<uint8_t>;

struct built_image {
    std::string boot_image_path;
    board::elf_file boot_image;  // as the firmware sees it
    board::elf_file loader;      // the linked loader, with its symbols
    uint32_t raw_size = 0;       // the loadable segment's size

    uint32_t symbol(const std::string& name) const;
};

// mkbootimage KERNEL with the given options; fails the test on a refusal.
built_image build_from_kernel(const std::string& name, const bytes& kernel,
                              const std::vector<std::string>& options = {});

// mkbootimage --stream --no-check around a ready (possibly broken) stream.
built_image build_from_stream(const std::string& name, const bytes& stream);

// An LZMA stream of `kernel` as mkbootimage writes it (13-byte header and
// data), read back out of a boot image's loader.
bytes compress(const std::string& name, const bytes& kernel, const std::vector<std::string>& options = {});

// Kernel-like test data: code-ish words, runs, text and noise.
bytes kernel_like(size_t size, uint32_t seed);

}  // namespace boot_test
