// mkbootimage: builds the boot image around one kernel image.
//
// The kernel image is compressed into one LZMA stream (or a ready stream is
// taken as it is), the loader is linked with that stream behind its code and
// texts, which fixes its link-time constants, and the raw loader image is
// wrapped as the ELF executable that the boot firmware loads. The running
// loader tests none of the stream's limits, so every one of them is checked
// here, and nothing is written unless all outputs can be made whole.
#include <iostream>
#include <memory>
#include <vector>

#include "host/files.h"
#include "host/stream_header.h"
#include "image/boot_image.h"
#include "image/file_io.h"
#include "image/image_rules.h"
#include "image/loader_link.h"
#include "image/lzma_stream.h"
#include "image/memory_map_report.h"
#include "image/options.h"
#include "image/tool_error.h"
#include "loader/stream.h"

namespace mkbootimage {
namespace {

std::vector<uint8_t> make_stream(const options& chosen) {
    if (chosen.ready_stream) {
        std::vector<uint8_t> stream = host::read_file(chosen.input, "stream");
        if (chosen.check) check_stream(stream);
        return stream;
    }
    check_encodable(chosen.compression);
    const host::input_file input(chosen.input, "kernel image");
    check_kernel_size(input.size());
    const std::vector<uint8_t> kernel = input.read_all();
    return compress_kernel(kernel, chosen.compression);
}

// What the stream's header says, read leniently: a --no-check stream may
// be shorter than its header or carry properties of 225 or more.
map_facts facts_for(const std::vector<uint8_t>& stream, const linked_loader& loader, uint64_t ram_size) {
    map_facts facts{};
    facts.layout = loader.layout;
    facts.raw_image_size = static_cast<uint32_t>(loader.raw_image().size());
    facts.ram_size = ram_size;
    if (stream.size() >= stream::header_size) {
        const host::stream_header header = host::read_header(stream);
        if (header.properties < stream::properties_limit) {
            facts.properties = host::split_properties_byte(header.properties);
        }
        facts.kernel_size = header.uncompressed_size;
    }
    return facts;
}

int build(const options& chosen) {
    const std::vector<uint8_t> stream = make_stream(chosen);
    check_stream_fits_window(stream.size());

    const linked_loader loader = link_loader(stream);
    check_self_copy(loader.layout);
    const map_facts facts = facts_for(stream, loader, chosen.ram_size);
    if (chosen.check) check_workspace(loader.layout, facts.properties, chosen.ram_size);

    // All outputs go to temporary files first, so that a failure on any of
    // them leaves none behind; the boot image is renamed into place last.
    std::vector<std::unique_ptr<pending_output>> outputs;
    if (!chosen.raw_image_path.empty()) {
        outputs.push_back(std::make_unique<pending_output>(chosen.raw_image_path, loader.raw_image()));
    }
    if (!chosen.loader_elf_path.empty()) {
        outputs.push_back(std::make_unique<pending_output>(chosen.loader_elf_path, loader.elf_file));
    }
    outputs.push_back(std::make_unique<pending_output>(chosen.output, boot_image::build(loader.raw_image())));
    for (const auto& output : outputs) output->commit();

    if (chosen.print_map) print_memory_map(std::cout, facts);
    return 0;
}

}  // namespace
}  // namespace mkbootimage

int main(int argc, char** argv) {
    using namespace mkbootimage;
    try {
        const options chosen = parse_options(argc, argv);
        if (chosen.help) {
            std::cout << help_text;
            return 0;
        }
        return build(chosen);
    } catch (const usage_error& error) {
        std::cerr << "mkbootimage: " << error.what() << '\n' << usage_line << '\n';
        return exit_usage;
    } catch (const refusal& error) {
        std::cerr << "mkbootimage: " << error.what() << '\n';
        return exit_refused;
    } catch (const std::exception& error) {
        std::cerr << "mkbootimage: " << error.what() << '\n';
        return exit_refused;
    }
}
