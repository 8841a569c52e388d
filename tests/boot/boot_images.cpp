/*
 * Turns test kernels and streams into boot images by running mkbootimage and reading its results
 * back. Each build takes the same path: the input is written to the process's scratch directory,
 * the tool makes a boot image and a loader ELF from it, and both are parsed into one built_image.
 * Extracting a compressed stream is such a build too, followed by cutting the stream out of the
 * loader. File names come from the caller's name, so a second build under the same name replaces
 * the files of the first, while built_image objects already returned keep their parsed contents.
 */
#include "tests/boot/boot_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "host/files.h"
#include "host/scratch_directory.h"
#include "tests/support/mkbootimage_runner.h"

namespace boot_test {
namespace {

// CTest runs each test in a process of its own, many at once: every process
// gets its own scratch directory, so that none reads another's half-built
// image, and removes it when it ends.
const host::scratch_directory& work_dir() {
    static const host::scratch_directory directory;
    return directory;
}

built_image build_image(const std::string& name, const std::string& input, const std::vector<std::string>& options) {
    const std::string image = work_dir().path(name + ".boot.elf");
    const std::string loader = work_dir().path(name + ".loader.elf");
    std::vector<std::string> arguments = options;
    // The caller's options come first, then the loader's output path, and last the two positional
    // arguments, input before output.
    arguments.insert(arguments.end(), {"--loader-elf", loader, input, image});
    const host::program_result result = test_support::mkbootimage(arguments);
    if (result.exit_code != 0) {
        // Thrown rather than asserted, since a function that returns a value can't use ASSERT;
        // googletest reports the exception as a failure of the running test.
        throw std::runtime_error("mkbootimage failed (exit " + std::to_string(result.exit_code) + ") for " + name +
                                 ": " + result.err);
    }

    built_image built;
    built.boot_image_path = image;
    built.boot_image = board::read_elf(image);
    built.loader = board::read_elf(loader);
    built.raw_size = static_cast<uint32_t>(built.boot_image.segments.at(0).bytes.size());
    return built;
}

}  // namespace

// Looks in the loader ELF, so the addresses are link addresses. Code that still runs at the load
// address needs load_to_link_distance subtracted. An unknown name throws instead of yielding 0.
uint32_t built_image::symbol(const std::string& name) const {
    const auto found = loader.symbols.find(name);
    if (found == loader.symbols.end()) throw std::runtime_error("loader has no symbol " + name);
    return found->second;
}

built_image build_from_kernel(const std::string& name, const bytes& kernel,
                              const std::vector<std::string>& options) {
    const std::string input = work_dir().path(name + ".kernel");
    host::write_file(input, kernel);
    return build_image(name, input, options);
}

built_image build_from_stream(const std::string& name, const bytes& stream) {
    const std::string input = work_dir().path(name + ".lzma");
    host::write_file(input, stream);
    return build_image(name, input, {"--stream", "--no-check"});
}

bytes compress(const std::string& name, const bytes& kernel, const std::vector<std::string>& options) {
    const built_image built = build_from_kernel(name + ".compress", kernel, options);
    const bytes& raw = built.loader.segments.at(0).bytes;
    const uint32_t base = built.loader.segments.at(0).vaddr;
    // Symbols are addresses and the segment is a byte array, so the segment's own address is taken
    // off: a symbol 0x400 above it is at index 0x400. The end symbol is exclusive.
    const uint32_t start = built.symbol("compressed_stream_start") - base;
    const uint32_t end = built.symbol("compressed_stream_end") - base;
    return bytes(raw.begin() + start, raw.begin() + end);
}

// The same size and seed give the same bytes again within a build of the tests. Up to 1024 bytes
// the result is all zeros, whatever the seed.
bytes kernel_like(size_t size, uint32_t seed) {
    bytes data(size);
    std::mt19937 random(seed);
    size_t at = 0;
    // Like a kernel image: it begins with 256 zero words.
    for (; at < size && at < 1024; ++at) data[at] = 0;
    while (at < size) {
        // A run is 64 to 4159 bytes long, cut to what is left.
        const size_t run = std::min<size_t>(size - at, 64 + random() % 4096);
        switch (random() % 4) {
        case 0:  // instruction-like words from a small vocabulary
            // A run needn't be a multiple of 4, so the last word may reach up to three bytes past
            // it. The next run overwrites those, and the inner bound stops at the end of the data.
            for (size_t i = 0; i < run; i += 4) {
                const uint32_t word = 0x24000000u | ((random() % 32) << 16) | (random() % 64);
                for (size_t b = 0; b < 4 && at + i + b < size; ++b) data[at + i + b] = uint8_t(word >> (24 - 8 * b));
            }
            break;
        case 1:  // text
            // The text has 19 characters, so the index never reaches the terminating zero.
            for (size_t i = 0; i < run; ++i) data[at + i] = uint8_t("kernel loader text "[random() % 19]);
            break;
        case 2:  // a repeat of something earlier
            // Copies forward from 1024 bytes back. A longer run reads what it has just written, so
            // it repeats the same 1 KiB.
            for (size_t i = 0; i < run; ++i) data[at + i] = at >= 1024 ? data[at + i - 1024] : 0;
            break;
        default:  // poorly compressible
            for (size_t i = 0; i < run; ++i) data[at + i] = uint8_t(random());
            break;
        }
        at += run;
    }
    return data;
}

}  // namespace boot_test
