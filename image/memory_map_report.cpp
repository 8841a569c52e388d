/*
 * Prints the linked image as a list of regions, each with its start address and a size that is
 * either the distance to the next boundary or a fixed constant. The boundaries come from the
 * layout in the facts. The probability table's size depends on lc and lp, so it is worked out only
 * when the stream has a header with a valid properties byte. Nothing is refused here: a table that
 * ends beyond RAM is only reported.
 */
#include "image/memory_map_report.h"

#include <cstdio>
#include <string>

#include "host/number_text.h"
#include "platform/platform.h"

namespace mkbootimage {
namespace {

using host::grouped;
using host::hex32;

// Names are padded to 24 columns so that the texts line up; "compressed_stream_start" has 23
// characters and leaves one blank.
void region(std::ostream& out, uint32_t address, const char* name, const std::string& what) {
    char column[40];
    std::snprintf(column, sizeof column, "%-24s", name);
    out << "  " << hex32(address) << "  " << column << what << '\n';
}

std::string bytes(uint64_t count) { return grouped(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

void print_memory_map(std::ostream& out, const map_facts& facts) {
    const memory_map::image_layout& layout = facts.layout;
    // The first address past RAM: with RAM at 0x80000000 and 33554432 bytes it is 0x82000000.
    const uint64_t ram_end = uint64_t{platform::ram_base} + facts.ram_size;

    out << "memory map (raw loader image " << bytes(facts.raw_image_size) << ", linked for "
        << hex32(memory_map::loader_link_address) << "):\n";
    region(out, memory_map::loader_link_address, "loader_link_address",
           "code and texts, " + bytes(layout.compressed_stream_start - memory_map::loader_link_address));
    region(out, layout.compressed_stream_start, "compressed_stream_start",
           "compressed stream, " + bytes(layout.compressed_stream_end - layout.compressed_stream_start));
    region(out, layout.compressed_stream_end, "compressed_stream_end",
           "copy tail, " + bytes(layout.loader_image_end - layout.compressed_stream_end));
    region(out, layout.loader_image_end, "loader_image_end", "globals, " + bytes(memory_map::globals_size));
    region(out, layout.globals_end, "globals_end", "stack, " + bytes(memory_map::stack_size));
    // The header is tested first because without one the properties byte is still 0 and marked
    // invalid, and the next branch would blame that byte.
    if (!facts.has_header) {
        region(out, layout.stack_top, "stack_top", "probability table unknown: the stream has no 13-byte header");
    } else if (!facts.properties_valid) {
        region(out, layout.stack_top, "stack_top",
               "probability table unknown: the properties byte " + std::to_string(facts.properties_byte) +
                   " is invalid (lc + 9 lp + 45 pb is below 225)");
    } else {
        const uint32_t workspace = memory_map::workspace_size(facts.properties.lc, facts.properties.lp);
        const uint64_t workspace_end = uint64_t{layout.stack_top} + workspace;
        region(out, layout.stack_top, "stack_top",
               "probability table, lc " + std::to_string(facts.properties.lc) + " + lp " +
                   std::to_string(facts.properties.lp) + ", " + bytes(workspace));
        // The end is exclusive, so a table that ends exactly at ram_end is inside. The comparison
        // is made in 64 bits, where the sum cannot wrap; the casts only serve the printing.
        region(out, static_cast<uint32_t>(workspace_end), "workspace end",
               std::string(workspace_end <= ram_end ? "inside" : "BEYOND") + " RAM, which ends at " +
                   hex32(static_cast<uint32_t>(ram_end)));
    }

    // The kernel size is the header's claim, so under --no-check the share can exceed 100%;
    // without a header it is 0.0%.
    char share[16];
    std::snprintf(share, sizeof share, "%.1f%%", 100.0 * static_cast<double>(facts.kernel_size) /
                                                     memory_map::kernel_window_size);
    out << "  kernel window " << hex32(memory_map::kernel_load_address) << " to "
        << hex32(memory_map::loader_link_address) << ": kernel image " << bytes(facts.kernel_size) << " of "
        << grouped(memory_map::kernel_window_size) << " (" << share << ")\n";
}

}  // namespace mkbootimage
