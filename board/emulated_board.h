// The emulated board: a MIPS32r2 big-endian core on Unicorn with RAM at
// physical 0 and a 16550-style UART at physical 0x18020000, standing in for
// the SoC in tests, benchmarks and the run-bootimage tool.
//
// Addresses taken and given here are CPU addresses (kseg0 0x8xxxxxxx or
// kseg1 0xAxxxxxxx); both reach the same RAM.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/elf_reader.h"
#include "platform/platform.h"

namespace board {

// One access to the UART's register block, in program order.
struct uart_access {
    bool is_store;     // a store (else a load)
    uint32_t offset;   // from the block's base: 0x00 THR, 0x14 LSR, ...
    uint32_t width;    // bytes: 1, 2 or 4 (the console may only use 4)
    uint32_t value;    // the word stored, or the value the load returned
};

// What the core did that the CPU-state tests look at, recorded only for
// code inside the ranges given to trace_range().
// Each kind is named after its instruction's mnemonic.
struct cpu_event {
    enum kind_t { mtc0, mfc0, cache, sync, ehb, nop } kind;
    uint32_t pc;
    uint32_t cp0_register;  // mtc0/mfc0: register number (12 Status, 16 Config, ...)
    uint32_t cp0_select;    // mtc0/mfc0: select
    uint32_t value;         // mtc0: the word written; mfc0: the word read
    uint32_t cache_op;      // cache: the operation (0x15 Hit_Writeback_Inv_D, 0x10 Hit_Invalidate_I)
    uint32_t address;       // cache: the effective address
};

enum class stop_reason {
    returned,           // call(): the function returned to the sentinel
    halted,             // a branch to itself was reached (halt_forever)
    handed_off,         // boot(): the hand-off that options.handoff defines was reached
    instruction_limit,  // ran out of instructions: a hang
    fault,              // the emulator stopped on an error (bad fetch, unmapped access, ...)
    stopped_at,         // boot(): execution reached options.stop_at
};

const char* to_string(stop_reason reason);

// The registers at a stop.
struct register_file {
    std::array<uint32_t, 32> gpr;  // gpr[4..7] = a0-a3, gpr[29] = sp, gpr[31] = ra
    uint32_t pc;
    uint32_t status;               // CP0 Status
};

struct run_result {
    stop_reason reason;
    uint32_t pc;            // where it stopped; for a fault, the start of the block that faulted
    uint64_t instructions;  // instructions executed in this run
    std::string fault;      // for stop_reason::fault: what the emulator said
    // boot(): whether the hand-off (options.handoff) was reached, and the
    // state at the kernel's first instruction, before it ran; set too when
    // options.run_kernel let the kernel run on to another stop.
    bool handed_off = false;
    uint64_t handoff_instructions = 0;  // instructions executed before the hand-off
    register_file handoff_registers = {};
};

// Boot images and linked ELFs, as image/elf_reader.h reads them.
using elf32::elf_file;
using elf32::read_elf;

// What counts as the hand-off to the kernel: the first arrival at `target`
// from a block that starts at or above `from_at_or_above`. Only the caller
// knows the program it boots, so it says; a target of 0 watches for none.
struct handoff_rule {
    uint32_t target = 0;
    uint32_t from_at_or_above = 0;
};

struct boot_options {
    // Instructions are counted a block at a time: a run stops before the
    // first block that would take it past the limit, so it never exceeds it.
    uint64_t max_instructions = 4'000'000'000ull;
    // Keep running the kernel image after the hand-off (until it halts or the
    // limit), as the run-bootimage tool does for a sample kernel; otherwise
    // boot() stops with handed_off at the kernel's first instruction.
    bool run_kernel = false;
    // CP0 Status the firmware leaves (the board writes it before the entry).
    uint32_t initial_status = 0x00400004;  // BEV and ERL set, as after reset
    // When not 0: stop as execution reaches this address, before the
    // instruction there runs (stop_reason::stopped_at).
    uint32_t stop_at = 0;
    handoff_rule handoff;
};

class emulated_board {
public:
    static constexpr uint32_t default_ram_size = 64u << 20;
    static constexpr uint32_t uart_physical_base = platform::uart_physical_base;
    // Where call() returns to; an address in RAM that holds no code of ours.
    static constexpr uint32_t return_sentinel = 0x80000100u;
    // Stack pointer that call() sets when the caller gives none: near the top
    // of RAM, well away from the loader's regions.
    uint32_t default_call_stack() const;

    explicit emulated_board(uint32_t ram_size = default_ram_size);
    ~emulated_board();
    emulated_board(const emulated_board&) = delete;
    emulated_board& operator=(const emulated_board&) = delete;

    uint32_t ram_size() const;

    // Memory, at CPU addresses. Words are big-endian. A range that is not
    // RAM through kseg0 or kseg1 throws std::out_of_range.
    void write_memory(uint32_t address, const void* data, size_t size);
    void read_memory(uint32_t address, void* data, size_t size) const;
    std::vector<uint8_t> read_memory(uint32_t address, size_t size) const;
    uint32_t read_word(uint32_t address) const;
    void write_word(uint32_t address, uint32_t value);
    void fill_memory(uint32_t address, size_t size, uint8_t value);

    // Loads every PT_LOAD segment of a linked ELF at its virtual address and
    // keeps its symbols for call() and symbol().
    void load_elf(const std::string& path);
    void load_elf(const elf_file& elf);
    uint32_t symbol(const std::string& name) const;  // throws if unknown
    bool has_symbol(const std::string& name) const;

    // Calls a function with the o32 convention: the first four words in
    // a0-a3, the rest on the stack above the 16-byte argument area; ra is
    // return_sentinel, t9 the function's address, sp `stack_pointer` or,
    // when that is 0, default_call_stack(). Runs until it returns, halts,
    // faults or hits the limit.
    run_result call(const std::string& function, const std::vector<uint32_t>& args = {},
                    uint64_t max_instructions = 100'000'000ull);
    run_result call_address(uint32_t address, const std::vector<uint32_t>& args = {},
                            uint64_t max_instructions = 100'000'000ull, uint32_t stack_pointer = 0);
    uint32_t return_value() const;  // v0 after the last run

    // Boots a boot image as the boot firmware does: its one PT_LOAD segment
    // at its address, a0-a3 set, CP0 Status set to options.initial_status
    // (the other registers keep their values), a jump to the entry. Stops at
    // the hand-off (as options.handoff defines it), a halt, a fault, options.stop_at
    // or the limit. Throws std::runtime_error for an image without exactly
    // one loadable segment.
    run_result boot(const std::string& boot_image_path, const std::array<uint32_t, 4>& boot_args,
                    const boot_options& options = {});
    // The same for an ELF already read, entered at `entry_override` when not 0
    // (to start a loader at its link address, say).
    run_result boot(const elf_file& image, const std::array<uint32_t, 4>& boot_args,
                    const boot_options& options = {}, uint32_t entry_override = 0);

    register_file registers() const;
    void set_register(int gpr, uint32_t value);

    // UART model: every access is recorded. After each store to THR the
    // LSR reads busy (0x20 clear, the other bits as set here) for
    // `busy_reads` loads before it shows 0x20 again.
    void set_uart_busy_reads(unsigned busy_reads);
    void set_uart_busy_status(uint32_t busy_value);  // default 0x00: idle bits clear
    void set_uart_idle_status(uint32_t idle_value);  // default 0x60: THRE and TEMT
    const std::vector<uart_access>& uart_log() const;
    std::string uart_output() const;  // the low bytes of every THR store
    void clear_uart();
    // Echo every byte sent to this file descriptor as it goes out (-1: off).
    void echo_uart_to(int fd);
    // The errno of the echo write that failed (the echo then stopped), or 0.
    int uart_echo_error() const;

    // Records mtc0/mfc0, cache, sync and ehb (and the nop after an mtc0) for
    // code executed in [begin, end). Several ranges may be given.
    void trace_range(uint32_t begin, uint32_t end);
    const std::vector<cpu_event>& cpu_events() const;
    void clear_cpu_events();

    // Highest and lowest stack addresses written during runs, for the
    // high-water mark: records stores into [begin, end) only.
    void watch_stores(uint32_t begin, uint32_t end);
    struct store_record {
        uint32_t pc;  // the start of the block that holds the store
        uint32_t address;
        uint32_t width;
    };
    const std::vector<store_record>& watched_stores() const;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

}  // namespace board
