// What the mkbootimage tests share: a scratch directory per test, and the
// offset at which the loader's texts end and a carried stream begins.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "elf_view.h"
#include "test_files.h"

namespace image_test {

constexpr uint32_t link_address = 0x81800000;
constexpr uint32_t load_address = 0x80060000;
constexpr uint32_t kernel_window = 0x17A0000;

// A stream of any length that passes every check of its header (properties
// 0x5D, size 1) but not the decode: its data are filler. The layout tests
// carry it with --no-check, since they need streams of exact lengths.
std::vector<uint8_t> valid_stream(size_t body_size);

// compressed_stream_start - loader_link_address in this build's loader: the
// code and texts in front of any stream (found once, by a link).
uint32_t stream_offset();

class mkbootimage_run : public testing::Test {
protected:
    host::scratch_directory dir;

    // Writes `stream` and runs mkbootimage --stream --no-check on it with
    // --raw and --loader-elf plus `extra`.
    host::program_result build_around(const std::vector<uint8_t>& stream,
                                              const std::vector<std::string>& extra = {});

    std::string boot_path() const { return dir.path("boot.elf"); }
    std::string raw_path() const { return dir.path("raw.bin"); }
    std::string loader_elf_path() const { return dir.path("loader.elf"); }
};

}  // namespace image_test
