/*
 * Wraps a compressed stream in an object file, links it behind the loader and proves that the
 * result matches the memory map. Files pass between the steps through a scratch directory, and the
 * linked ELF is read into memory before that directory goes away. The read-back first yields the
 * stream's offset; the layout computed from that offset and the image size is then compared with
 * the addresses the linker gave its symbols. A mismatch is a refusal, so a linked_loader that is
 * returned has passed all these comparisons.
 */
#include "image/loader_link.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/files.h"
#include "host/host_error.h"
#include "host/number_text.h"
#include "host/process.h"
#include "host/scratch_directory.h"
#include "host/signal_cleanup.h"
#include "image/tool_error.h"

namespace mkbootimage {
namespace {

using host::grouped;
using host::hex32;

// Where the build put the cross tools, the loader's objects and its link layout.
const char* const target_ld = MKBOOTIMAGE_TARGET_LD;
const char* const target_objcopy = MKBOOTIMAGE_TARGET_OBJCOPY;
const char* const loader_object = MKBOOTIMAGE_LOADER_OBJECT;
const char* const loader_linker_script = MKBOOTIMAGE_LOADER_LINKER_SCRIPT;
// The build's link flags for the loader, space-separated.
const char* const target_ldflags = MKBOOTIMAGE_TARGET_LDFLAGS;

[[noreturn]] void layout_broken(const std::string& what) {
    throw refusal("linked loader does not follow the memory map: " + what);
}

// A missing symbol counts as a broken layout, so callers get an address or an exception, not a
// default of 0.
uint32_t symbol(const elf32::elf_file& elf, const std::string& name) {
    const auto found = elf.symbols.find(name);
    if (found == elf.symbols.end()) layout_broken("no symbol " + name);
    return found->second;
}

void expect(const elf32::elf_file& elf, const std::string& name, uint32_t expected) {
    const uint32_t value = symbol(elf, name);
    if (value != expected) layout_broken(name + " is " + hex32(value) + ", expected " + hex32(expected));
}

// The stream as an object of its own: one read-only section that the link
// layout places last. Its symbols would only name the scratch file.
void make_stream_object(const std::string& stream_path, const std::string& object_path) {
    // objcopy puts raw binary input into .data, hence the rename. As the object is stripped,
    // compressed_stream_start and compressed_stream_end have to be defined by the link script or
    // the loader's object.
    host::run_checked({target_objcopy, "-I", "binary", "-O", "elf32-tradbigmips", "-B", "mips", "--rename-section",
                 ".data=.compressed_stream,alloc,load,readonly,data,contents", "--strip-all", stream_path,
                 object_path});
}

void link(const std::string& stream_object, const std::string& elf_path) {
    std::vector<std::string> command{target_ld};
    // Splits at whitespace without regard to quotes, so no single flag may contain a space.
    std::istringstream flags(target_ldflags);
    for (std::string flag; flags >> flag;) command.push_back(flag);
    command.insert(command.end(), {"-T", loader_linker_script, "-o", elf_path, loader_object, stream_object});
    host::run_checked(command);
}

// The linker's output, read back; its one loadable segment is the raw loader image.
elf32::elf_file read_linked_loader(const std::vector<uint8_t>& file) {
    try {
        elf32::elf_file elf = elf32::parse_elf(file, "linked loader ELF");
        // raw_image() takes the first segment as the whole image; a second one would be silently
        // left out, and with none there would be no front() to take.
        if (elf.segments.size() != 1) {
            throw std::runtime_error("linked loader ELF has " + std::to_string(elf.segments.size()) +
                                     " loadable segments, not one");
        }
        return elf;
    } catch (const std::runtime_error& error) {
        // Turns parse_elf's exception, and the one thrown just above, into the refusal that
        // link_loader promises.
        throw refusal(error.what());
    }
}

uint32_t check_layout(const elf32::elf_file& elf, const std::vector<uint8_t>& stream) {
    const uint32_t link_address = memory_map::loader_link_address;
    const elf32::elf_file::segment& image = elf.segments.front();
    if (image.vaddr != link_address) layout_broken("the image starts at " + hex32(image.vaddr));
    if (elf.entry != link_address) layout_broken("entry is " + hex32(elf.entry));
    expect(elf, "startup", link_address);

    const uint32_t start = symbol(elf, "compressed_stream_start");
    // If start is below the link address this wraps to a huge value, but the test of start comes
    // first in the condition below and rejects it. Otherwise the stream must end exactly where the
    // image does: at offset 12000, a stream of 500 bytes needs an image of 12500, and offset 12002
    // fails for its alignment.
    const uint64_t offset = uint64_t{start} - link_address;
    if (start < link_address || offset % 4 != 0 || offset + stream.size() != image.bytes.size()) {
        layout_broken("stream of " + grouped(stream.size()) + " bytes at " + hex32(start) +
                      " is not the 4-byte aligned end of the " + grouped(image.bytes.size()) + "-byte image");
    }
    // The size test above guarantees that the image has stream.size() bytes from offset on, which
    // std::equal relies on.
    if (!std::equal(stream.begin(), stream.end(), image.bytes.begin() + static_cast<long>(offset))) {
        layout_broken("the image's stream differs from the input");
    }
    return static_cast<uint32_t>(offset);
}

}  // namespace

linked_loader link_loader(const std::vector<uint8_t>& stream) {
    // Declared first and so destroyed last; the three paths below are valid only while it lives.
    const host::scratch_directory scratch;
    const std::string stream_path = scratch.path("stream.bin");
    const std::string object_path = scratch.path("stream.o");
    const std::string elf_path = scratch.path("loader.elf");
    host::write_file(stream_path, stream);
    host::stop_point("link");
    make_stream_object(stream_path, object_path);
    link(object_path, elf_path);

    linked_loader loader;
    loader.elf_file = host::read_file(elf_path, "linked loader");
    // The order from here on is fixed: check_layout needs the parsed ELF, and layout_for needs the
    // offset that check_layout returns as well as the size of the parsed segment.
    loader.elf = read_linked_loader(loader.elf_file);
    loader.stream_offset = check_layout(loader.elf, stream);
    loader.layout = memory_map::layout_for(loader.stream_offset, static_cast<uint32_t>(loader.raw_image().size()));

    const memory_map::image_layout& layout = loader.layout;
    // These addresses come from two independent sources, the linker and layout_for, so a change to
    // the link script or to the memory map alone is caught here.
    expect(loader.elf, "compressed_stream_end", layout.compressed_stream_end);
    expect(loader.elf, "loader_image_end", layout.loader_image_end);
    // The globals start right where the image ends, so both symbols must have the same address.
    expect(loader.elf, "loader_globals", layout.loader_image_end);
    expect(loader.elf, "globals_end", layout.globals_end);
    expect(loader.elf, "stack_top", layout.stack_top);
    return loader;
}

}  // namespace mkbootimage
