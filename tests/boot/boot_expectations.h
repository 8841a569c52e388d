// What the whole-boot tests expect to see: the wire bytes of each end, and
// helpers to read the loader's state off the board.
#pragma once

#include <string>

#include "board/emulated_board.h"
#include "board/loader_handoff.h"
#include "loader/globals.h"
#include "loader/memory_map.h"
#include "platform/platform.h"
#include "tests/boot/boot_images.h"

namespace boot_test {

// On the wire every LF is followed by a CR.
inline const std::string banner_on_wire =
    "\n\r\n\rQuellor kernel loader for AR7XXX/AR9XXX\n\r"
    "LZMA kernel image, decompressed to 0x80060000\n\r";
inline const std::string kernel_started_on_wire =
    banner_on_wire + "Decompressing kernel... done!\n\rStarting kernel at 80060000...\n\r\n\r";
inline const std::string properties_refused_on_wire =
    banner_on_wire + "Incorrect LZMA stream properties!\n\r\n\rSystem halted!\n\r";
inline const std::string data_error_on_wire =
    banner_on_wire + "Decompressing kernel... failed, data error!\n\r\n\rSystem halted!\n\r";

constexpr uint32_t load_to_link_distance = memory_map::loader_link_address - memory_map::kernel_load_address;

inline uint32_t global_word(const board::emulated_board& board, const built_image& image, uint32_t offset) {
    return board.read_word(image.symbol("loader_globals") + offset);
}

// [first, end) of a routine of the loader, by its symbol's size.
struct code_range {
    uint32_t begin;
    uint32_t end;
};

inline code_range routine_range(const built_image& image, const std::string& name) {
    const uint32_t begin = image.symbol(name);
    return {begin, begin + image.loader.symbol_sizes.at(name)};
}

inline std::vector<board::cpu_event> events_in(const board::emulated_board& board, code_range range) {
    std::vector<board::cpu_event> found;
    for (const auto& event : board.cpu_events()) {
        if (event.pc >= range.begin && event.pc < range.end) found.push_back(event);
    }
    return found;
}

}  // namespace boot_test
