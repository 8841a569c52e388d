// Scratch directories, whole files and subprocesses for the image tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image_test {

// A fresh directory under the system's temporary directory, removed with
// its contents at the end of the test.
class scratch {
public:
    scratch();
    ~scratch();
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    const std::string& directory() const { return directory_; }
    // Names of the files in the directory.
    std::vector<std::string> entries() const;

private:
    std::string directory_;
};

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool exists(const std::string& path);

struct program_result {
    int exit_code;  // -1 if it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program (no shell) with its output captured.
program_result run(const std::vector<std::string>& arguments);

// Runs the mkbootimage under test.
program_result mkbootimage(const std::vector<std::string>& arguments);

uint32_t big_endian_32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t big_endian_16(const std::vector<uint8_t>& bytes, size_t offset);

// A stream header (properties, dictionary size, 64-bit size, little-endian)
// followed by `body_size` bytes of filler; the image tests carry such
// streams with --stream, the loader never decodes them.
std::vector<uint8_t> crafted_stream(uint8_t properties, uint32_t dictionary_size, uint64_t uncompressed_size,
                                    size_t body_size);

}  // namespace image_test
