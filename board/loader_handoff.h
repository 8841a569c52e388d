// The loader's hand-off as the emulated board is told to watch for it: its
// running copy, at or above the link address, jumps to the kernel load
// address. For callers that boot a loader; the board itself knows no loader.
#pragma once

#include "board/emulated_board.h"
#include "loader/memory_map.h"

namespace board {

constexpr handoff_rule loader_handoff{memory_map::kernel_load_address, memory_map::loader_link_address};

// boot_options for booting a loader: its hand-off watched, the rest the defaults.
inline boot_options loader_boot_options() {
    boot_options options;
    options.handoff = loader_handoff;
    return options;
}

}  // namespace board
