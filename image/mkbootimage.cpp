// mkbootimage: builds the boot image around one kernel image.
//
// The kernel image is compressed into one LZMA stream (or a ready stream is
// taken as it is), the loader is linked with that stream behind its code and
// texts, which fixes its link-time constants, and the raw loader image is
// wrapped as the ELF executable that the boot firmware loads. The running
// loader tests none of the stream's limits, so every one of them is checked
// here, every stream is decoded before it goes into an image, and nothing
// is written unless all outputs can be made whole.
#include <iostream>
#include <sstream>
#include <vector>

#include "host/files.h"
#include "host/signal_cleanup.h"
#include "host/staged_outputs.h"
#include "host/standard_output.h"
#include "host/stream_header.h"
#include "image/boot_image.h"
#include "image/image_rules.h"
#include "image/loader_link.h"
#include "image/lzma_stream.h"
#include "image/memory_map_report.h"
#include "image/options.h"
#include "image/stream_check.h"
#include "image/tool_error.h"
#include "loader/stream.h"

namespace mkbootimage {
namespace {

struct carried_stream {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> kernel;  // what it was compressed from; empty for --stream
};

// The input's size is known before it is read: a file that could never fit
// is refused at once, however large.
carried_stream make_stream(const options& chosen, const host::input_file& input) {
    carried_stream made;
    if (chosen.ready_stream) {
        if (input.size() == 0) {
            throw refusal("stream '" + input.path() + "' is empty; even under --no-check an image carries a stream");
        }
        check_stream_fits_window(input.size());
        made.stream = input.read_all();
        if (chosen.check) check_stream(made.stream);
        return made;
    }
    check_kernel_size(input.size());
    made.kernel = input.read_all();
    made.stream = compress_kernel(made.kernel, chosen.compression);
    return made;
}

// Last of the checks, as it takes longest: the stream decoded whole.
void check_decoding(const carried_stream& made) {
    if (made.kernel.empty()) {
        check_stream_decodes(made.stream);
    } else {
        check_compressed_stream(made.stream, made.kernel);
    }
}

// What the stream's header says, read leniently: a --no-check stream may
// be shorter than its header or carry properties of 225 or more.
map_facts facts_for(const std::vector<uint8_t>& stream, const linked_loader& loader, uint64_t ram_size) {
    map_facts facts{};
    facts.layout = loader.layout;
    facts.raw_image_size = static_cast<uint32_t>(loader.raw_image().size());
    facts.ram_size = ram_size;
    facts.has_header = stream.size() >= stream::header_size;
    if (facts.has_header) {
        const host::stream_header header = host::read_header(stream);
        facts.properties_byte = header.properties;
        facts.properties_valid = header.properties < stream::properties_limit;
        if (facts.properties_valid) facts.properties = host::split_properties_byte(header.properties);
        facts.kernel_size = header.uncompressed_size;
    }
    return facts;
}

int build(const options& chosen) {
    if (!chosen.ready_stream) check_encodable(chosen.compression);
    const host::input_file input(chosen.input, chosen.ready_stream ? "stream" : "kernel image");

    // Every output is checked before any work is done, and all of them are
    // staged before any is put in place: a failure on one leaves all as
    // they were.
    host::staged_outputs outputs;
    outputs.add_input(input, chosen.ready_stream ? "the input stream" : "the input kernel image");
    const size_t boot_output = outputs.add(chosen.output, "OUTPUT");
    const bool raw_wanted = !chosen.raw_image_path.empty();
    const bool loader_elf_wanted = !chosen.loader_elf_path.empty();
    const size_t raw_output = raw_wanted ? outputs.add(chosen.raw_image_path, "--raw") : 0;
    const size_t loader_elf_output = loader_elf_wanted ? outputs.add(chosen.loader_elf_path, "--loader-elf") : 0;

    const carried_stream made = make_stream(chosen, input);
    const std::vector<uint8_t>& stream = made.stream;
    check_stream_fits_window(stream.size());

    const linked_loader loader = link_loader(stream);
    check_self_copy(loader.layout);
    const map_facts facts = facts_for(stream, loader, chosen.ram_size);
    if (chosen.check) {
        check_workspace(loader.layout, facts.properties, chosen.ram_size);
        check_decoding(made);
    }

    if (raw_wanted) outputs.stage(raw_output, loader.raw_image());
    if (loader_elf_wanted) outputs.stage(loader_elf_output, loader.elf_file);
    outputs.stage(boot_output, boot_image::build(loader.raw_image()));
    // The map goes out before anything is put in place: a map that cannot
    // be written fails the run with every old file as it was.
    if (chosen.print_map) {
        std::ostringstream map;
        print_memory_map(map, facts);
        host::write_standard_output(map.str(), "the memory map");
    }
    host::stop_point("commit");
    outputs.commit();
    return 0;
}

}  // namespace
}  // namespace mkbootimage

int main(int argc, char** argv) {
    using namespace mkbootimage;
    try {
        const options chosen = parse_options(argc, argv);
        if (chosen.help) {
            host::write_standard_output(help_text, "the help text");
            return 0;
        }
        return build(chosen);
    } catch (const usage_error& error) {
        std::cerr << "mkbootimage: " << error.what() << '\n' << usage_line << '\n';
        return exit_usage;
    } catch (const std::exception& error) {
        std::cerr << "mkbootimage: " << error.what() << '\n';
        return exit_refused;
    }
}
