/*
 * Supplies streams for the layout tests and runs mkbootimage around them. The offset of a carried
 * stream is read from the loader ELF of one probe run, while build_around leaves its images in the
 * test's own directory.
 */
#include "tool_fixture.h"

namespace image_test {

std::vector<uint8_t> valid_stream(size_t body_size) { return crafted_stream(0x5D, 1u << 23, 1, body_size); }

uint32_t stream_offset() {
    // Later calls reuse the result. If the probe throws, the static stays unset and the next call
    // tries again.
    static const uint32_t offset = [] {
        const host::scratch_directory probe;
        host::write_file(probe.path("stream"), valid_stream(32));
        const host::program_result result = mkbootimage(
            {"--stream", "--no-check", "--loader-elf", probe.path("loader.elf"), probe.path("stream"), probe.path("boot.elf")});
        if (result.exit_code != 0) throw std::runtime_error("probe link failed: " + result.err);
        return read_elf_view(probe.path("loader.elf")).symbol("compressed_stream_start") - link_address;
    }();
    return offset;
}

host::program_result mkbootimage_run::build_around(const std::vector<uint8_t>& stream,
                                                          const std::vector<std::string>& extra) {
    host::write_file(dir.path("stream"), stream);
    std::vector<std::string> arguments{"--stream", "--no-check", "--raw", raw_path(), "--loader-elf", loader_elf_path()};
    // Extra options go before the two file names, which come last: input, then output.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(dir.path("stream"));
    arguments.push_back(boot_path());
    return mkbootimage(arguments);
}

}  // namespace image_test
