// The whole boot's benchmark: a boot image around the corpus, booted on the
// emulated board as the firmware would start it.
//
//   boot_bench BOOT_IMAGE LOADER_ELF
//
// Prints the instructions from the firmware's jump to the hand-off, per
// kernel byte, the time that would take on a 400 MHz core at one
// instruction a cycle, and the stack's high-water mark.

#include <cstdio>
#include <exception>
#include <string>

#include "board/emulated_board.h"
#include "board/loader_handoff.h"
#include "loader/globals.h"
#include "loader/memory_map.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: boot_bench BOOT_IMAGE LOADER_ELF\n");
        return 64;
    }
    try {
        const board::elf_file loader = board::read_elf(argv[2]);
        const uint32_t stack_top = loader.symbols.at("stack_top");
        const uint32_t entry_sp = stack_top - memory_map::stack_entry_gap;

        board::emulated_board board;
        board.watch_stores(loader.symbols.at("globals_end"), stack_top);
        const board::run_result result = board.boot(argv[1], {0, 0, 0, 0}, board::loader_boot_options());
        if (result.reason != board::stop_reason::handed_off) {
            std::fprintf(stderr, "boot_bench: the boot ended with %s, not the hand-off\n",
                         board::to_string(result.reason));
            return 1;
        }

        const uint32_t kernel_size = board.read_word(loader.symbols.at("loader_globals") + globals_offset::kernel_size);
        uint32_t lowest = stack_top;
        for (const auto& store : board.watched_stores()) lowest = std::min(lowest, store.address);

        const double per_byte = double(result.instructions) / kernel_size;
        std::printf("  whole boot          %llu instructions for %u kernel bytes (start-up, copy, decode, cache pass)\n",
                    static_cast<unsigned long long>(result.instructions), kernel_size);
        std::printf("  whole boot per byte %7.2f instructions per kernel byte; %.2f s at 400 MHz, one instruction a cycle\n",
                    per_byte, double(result.instructions) / 400e6);
        std::printf("  stack high-water    %u of %u bytes below the entry stack pointer\n", entry_sp - lowest,
                    memory_map::stack_size - memory_map::stack_entry_gap);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "boot_bench: %s\n", error.what());
        return 1;
    }
}
