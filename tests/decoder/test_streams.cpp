/*
 * Builds sample data for the decoder tests and compresses it. Three generators draw from a
 * std::mt19937 started from the caller's seed, so that a failing input can be made again, and a
 * fourth cuts its bytes out of installed MIPS libraries. The mixed generator splices pieces of the
 * text and noise generators with copies of its own earlier output. Two encoders take such bytes
 * with lc, lp and pb: one calls liblzma in memory, the other runs a program over files in a
 * scratch directory and splits the header off its result.
 */
#include "tests/decoder/test_streams.h"

#include <lzma.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "host/files.h"
#include "host/process.h"
#include "host/scratch_directory.h"

namespace lzma_test {

// {3, 0, 2} gives "lc3_lp0_pb2". The test suites use this as a parameter name, where GoogleTest
// accepts only letters, digits and underscores.
std::string to_string(const properties& p) {
    return "lc" + std::to_string(p.lc) + "_lp" + std::to_string(p.lp) + "_pb" + std::to_string(p.pb);
}

std::ostream& operator<<(std::ostream& out, const properties& p) { return out << to_string(p); }

std::vector<uint8_t> text_input(size_t size, uint32_t seed) {
    static const char* const words[] = {
        "the",    "kernel", "loader", "moves",  "itself", "to",     "its",   "link",   "address", "and",
        "decodes", "a",     "stream", "of",     "range",  "coded",  "bits",  "into",   "memory",  "where",
        "every",  "byte",   "is",     "written", "once",  "cache",  "line",  "boot",   "board",   "image"};
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    out.reserve(size);
    size_t line = 0;
    while (out.size() < size) {
        const std::string word = words[random() % (sizeof words / sizeof words[0])];
        out.insert(out.end(), word.begin(), word.end());
        // The 1 counts the separator pushed below. From 60, the word "kernel" gives 67, which is
        // above 64, so a newline follows it and the count starts again.
        line += word.size() + 1;
        const uint32_t r = random() % 16;
        out.push_back(line > 64 ? '\n' : r == 0 ? ',' : r == 1 ? '.' : ' ');
        if (line > 64) {
            line = 0;
        }
    }
    // The last word and its separator may run past size, so the text can end in the middle of a
    // word.
    out.resize(size);
    return out;
}

std::vector<uint8_t> random_input(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(size);
    for (auto& byte : out) {
        byte = static_cast<uint8_t>(random());
    }
    return out;
}

// Returns the window [skip, skip + size) of the libraries laid end to end, so different skips give
// different samples. A missing directory makes directory_iterator throw.
std::vector<uint8_t> mips_code_input(size_t size, size_t skip) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator("/usr/mips-linux-gnu/lib")) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // A directory is listed in no fixed order; without sorting, the same skip could select other
    // bytes.
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> out;
    for (const auto& file : files) {
        const std::vector<uint8_t> bytes = host::read_file(file.string());
        out.insert(out.end(), bytes.begin(), bytes.end());
        if (out.size() >= skip + size) {
            break;
        }
    }
    if (out.size() < skip + size) {
        throw std::runtime_error("not enough MIPS libraries under /usr/mips-linux-gnu/lib");
    }
    return std::vector<uint8_t>(out.begin() + skip, out.begin() + skip + size);
}

std::vector<uint8_t> mixed_input(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    const std::vector<uint8_t> text = text_input(64 * 1024, seed);
    const std::vector<uint8_t> noise = random_input(64 * 1024, seed + 1);
    std::vector<uint8_t> out;
    // The longest piece is 400 bytes, appended at size - 1 at the latest, so 512 spare bytes avoid
    // a reallocation.
    out.reserve(size + 512);
    while (out.size() < size) {
        switch (random() % 6) {
            case 0: {  // a run of text
                // Leaving out the last 300 starting points keeps the longest run, 20 + 279 = 299
                // bytes, inside the text. The noise case does the same with 100 and at most 99.
                const size_t from = random() % (text.size() - 300);
                out.insert(out.end(), text.begin() + from, text.begin() + from + 20 + random() % 280);
                break;
            }
            case 1: {  // noise
                const size_t from = random() % (noise.size() - 100);
                out.insert(out.end(), noise.begin() + from, noise.begin() + from + 1 + random() % 99);
                break;
            }
            case 2:  // one byte, many times
                out.insert(out.end(), 1 + random() % 400, static_cast<uint8_t>(random()));
                break;
            default: {  // a copy of earlier output, from near or far
                // A near copy reaches back up to 16 bytes, so that many must exist. This also
                // keeps the modulo below from dividing by zero on empty output.
                if (out.size() < 16) {
                    out.push_back(static_cast<uint8_t>(random()));
                    break;
                }
                const size_t back = random() % 2 ? 1 + random() % 16 : 1 + random() % out.size();
                const size_t length = 2 + random() % 300;
                for (size_t i = 0; i < length; ++i) {
                    // Byte by byte, because length may exceed back: the copy then reads bytes it
                    // has just written. With back 2 behind "AB", it goes on "ABAB".
                    out.push_back(out[out.size() - back]);
                }
                if (random() % 2) {  // a small change, so that repeats of old distances follow
                    out.push_back(static_cast<uint8_t>(random()));
                }
                break;
            }
        }
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> liblzma_encode(const std::vector<uint8_t>& data, const properties& p, bool end_marker,
                                    uint32_t preset, uint32_t dictionary_size) {
    lzma_options_lzma options;
    // lzma_lzma_preset returns true on failure. It fills the whole structure, so the caller's own
    // values must be set after it.
    if (lzma_lzma_preset(&options, preset)) {
        throw std::runtime_error("liblzma: bad preset");
    }
    options.lc = p.lc;
    options.lp = p.lp;
    options.pb = p.pb;
    options.dict_size = dictionary_size;
    // LZMA1EXT without ALLOW_EOPM writes no end marker; plain LZMA1 always does.
    options.ext_flags = 0;
    options.ext_size_low = static_cast<uint32_t>(data.size());
    options.ext_size_high = static_cast<uint32_t>(static_cast<uint64_t>(data.size()) >> 32);
    const lzma_filter filters[] = {{end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                                   {LZMA_VLI_UNKNOWN, nullptr}};
    // Room for data that grows when encoded, and 4096 bytes even for empty input. If it were too
    // small, the encoder would report an error, not return a cut stream.
    std::vector<uint8_t> out(data.size() + data.size() / 2 + 4096);
    size_t out_position = 0;
    const lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(),
                                                &out_position, out.size());
    if (ret != LZMA_OK) {
        throw std::runtime_error("liblzma: raw encoder failed with " + std::to_string(ret));
    }
    out.resize(out_position);
    return out;
}

// An empty path stands for no tool. lzma_alone_encode does not check this itself, so callers ask
// here first.
bool have_lzma_alone() { return LZMA_ALONE_PATH[0] != '\0'; }

lzma_file lzma_alone_encode(const std::vector<uint8_t>& data, const properties& p, bool end_marker) {
    const host::scratch_directory directory;
    const std::string in_path = directory.path("in");
    const std::string out_path = directory.path("out.lzma");
    host::write_file(in_path, data);
    std::vector<std::string> command{LZMA_ALONE_PATH,
                                     "e",
                                     in_path,
                                     out_path,
                                     "-lc" + std::to_string(p.lc),
                                     "-lp" + std::to_string(p.lp),
                                     "-pb" + std::to_string(p.pb)};
    if (end_marker) {
        command.push_back("-eos");
    }
    const host::program_result run = host::run_captured(command);
    if (run.exit_code != 0) {
        throw std::runtime_error("lzma-alone failed (exit " + std::to_string(run.exit_code) + ") for " + to_string(p) +
                                 ": " + run.err);
    }
    const std::vector<uint8_t> file = host::read_file(out_path);
    // One byte of properties, four of dictionary size and eight of uncompressed size; the data
    // begin at byte 13.
    if (file.size() < 13) {
        throw std::runtime_error("lzma-alone wrote " + std::to_string(file.size()) + " bytes, less than a header");
    }
    lzma_file result;
    result.properties_byte = file[0];
    result.uncompressed_size = 0;
    // The size is little-endian in bytes 5 to 12, so the highest byte is taken first. 61440 is
    // 0xF000, stored as 00 F0 and six zeros. Eight FF bytes give UINT64_MAX.
    for (int i = 12; i >= 5; --i) {
        result.uncompressed_size = (result.uncompressed_size << 8) | file[i];
    }
    result.data.assign(file.begin() + 13, file.end());
    return result;
}

}  // namespace lzma_test
