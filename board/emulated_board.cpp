// The emulated board on Unicorn: RAM at physical 0 (our own buffer, so that
// the block hook reads instruction words without a call into the emulator),
// the UART as an MMIO region, and a block hook that counts instructions and
// spots halts and the hand-off at block boundaries, where a stop leaves the
// next block unexecuted. Per-instruction and per-store hooks exist only for
// the ranges that tests ask to trace or watch.
#include "board/emulated_board.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "board/cpu_trace.h"
#include "board/mips_instruction.h"
#include "board/uart_model.h"
#include "host/number_text.h"
#include "platform/platform.h"

namespace board {

namespace {

// kseg0 (cached) and kseg1 (uncached) both reach physical memory directly.
constexpr uint32_t unmapped_segments_mask = 0xC0000000u;
// The top two bits are 10 for 0x80000000 to 0xBFFFFFFF, so one comparison covers both segments.
constexpr uint32_t unmapped_segments_base = 0x80000000u;
// Drops the segment bits: 0x80001000 and 0xA0001000 both become physical 0x00001000.
constexpr uint32_t physical_mask = 0x1FFFFFFFu;

static_assert(emulated_board::uart_physical_base == (platform::uart_base & physical_mask),
              "the UART's kseg1 address reaches the modelled block");

constexpr uint32_t page_size = 0x1000;
constexpr uint32_t uart_block_size = page_size;
// The mask rounds the UART's base down to a multiple of 16 MiB.
constexpr uint32_t max_ram_size = emulated_board::uart_physical_base & ~(0x1000000u - 1);  // RAM ends below the UART

constexpr uint32_t call_stack_gap = 0x10000;  // default call stack: this far below the top of RAM
constexpr uint32_t o32_argument_area = 16;    // the callee's home area for a0-a3
constexpr size_t o32_register_arguments = 4;

constexpr int gpr_id(int number) { return UC_MIPS_REG_0 + number; }
constexpr int gpr_a0 = 4;
constexpr int gpr_v0 = 2;
constexpr int gpr_t9 = 25;
constexpr int gpr_sp = 29;
constexpr int gpr_ra = 31;

std::string hex(uint32_t value) { return host::hex32(value, host::hex_digits::lower); }

// Turns an emulator error code into an exception that names the failed step.
void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) {
        throw std::runtime_error(std::string("emulated board: ") + what + ": " + uc_strerror(err));
    }
}

// The core's exception numbers, as the emulator reports them.
std::string exception_name(uint32_t number) {
    switch (number) {
    case 12: return "address error on load or fetch";
    case 13: return "address error on store";
    case 17: return "syscall";
    case 18: return "break";
    case 19: return "coprocessor unusable";
    case 20: return "reserved instruction";
    case 21: return "integer overflow";
    case 22: return "trap";
    case 26: return "TLB miss on load or fetch";
    case 27: return "TLB miss on store";
    default: return "exception " + std::to_string(number);
    }
}

}  // namespace

const char* to_string(stop_reason reason) {
    switch (reason) {
    case stop_reason::returned: return "returned";
    case stop_reason::halted: return "halted";
    case stop_reason::handed_off: return "handed off";
    case stop_reason::instruction_limit: return "instruction limit";
    case stop_reason::fault: return "fault";
    case stop_reason::stopped_at: return "stopped at";
    }
    // Reached only by a value outside the enum. Without a default label, the compiler can warn
    // when a new reason has no case.
    return "?";
}

// The state behind the board, shared by its methods and the emulator's callbacks. The callbacks
// are static because the emulator takes plain function pointers; each gets this object's address
// back as `self`. The object must therefore stay at one address while the engine is open, which
// holding it through a unique_ptr ensures.
struct emulated_board::impl {
    uc_engine* uc = nullptr;
    uint8_t* ram = nullptr;
    uint32_t ram_size = 0;
    uart_model uart;
    std::map<std::string, uint32_t> symbols;

    std::optional<cpu_trace> trace;  // made once the engine is open
    // Grows from run to run: execute resets only `run`, not the stores or the trace.
    std::vector<store_record> stores;

    // One run of the core, as the hooks see it.
    struct run_state {
        // Raised by a whole block when the block is entered, so after a fault in mid-block it
        // includes instructions that did not run.
        uint64_t instructions = 0;
        uint64_t limit = 0;
        uint32_t block = 0;           // start of the block being run
        uint32_t previous_block = 0;  // and of the one before it
        handoff_rule handoff;  // target 0: none watched
        bool stop_at_handoff = false;
        // Set when a hook ends the run on purpose; execute looks at it before anything the
        // emulator reports.
        std::optional<stop_reason> stop;
        uint32_t stop_pc = 0;
        std::optional<uint32_t> exception;
        std::optional<std::string> bad_access;  // what touched unmapped memory
        bool handed_off = false;
        // The count on arrival at the target, whose own block is not included.
        uint64_t handoff_instructions = 0;
        register_file handoff_registers = {};
    } run;

    explicit impl(uint32_t size);
    ~impl();

    // The physical address of [address, address + size), which must lie in RAM.
    uint32_t physical(uint32_t address, size_t size) const;
    uint32_t fetch(uint32_t address) const;  // 0 when outside RAM
    uint32_t gpr(int number) const;
    register_file read_registers() const;
    void stop(stop_reason reason, uint32_t pc);
    run_result execute(uint32_t begin, uint32_t until, uint64_t limit, const handoff_rule& handoff,
                       bool stop_at_handoff);

    static void on_block(uc_engine* uc, uint64_t address, uint32_t size, void* self);
    static void on_traced(uc_engine* uc, uint64_t address, uint32_t size, void* self);
    static void on_store(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* self);
    static void on_exception(uc_engine* uc, uint32_t number, void* self);
    static bool on_unmapped(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* self);
    static uint64_t on_uart_load(uc_engine* uc, uint64_t offset, unsigned size, void* self);
    static void on_uart_store(uc_engine* uc, uint64_t offset, unsigned size, uint64_t value, void* self);
};

// Takes the memory first and then the engine. The destructor does not run for an object whose
// constructor threw, so the catch block below has to give back both by hand.
emulated_board::impl::impl(uint32_t size) : ram_size(size) {
    if (size == 0 || size % page_size != 0 || size > max_ram_size) {
        throw std::invalid_argument("emulated board: RAM size " + std::to_string(size) +
                                    " is not a multiple of 4 KiB from 4 KiB to " + std::to_string(max_ram_size));
    }
    // Anonymous pages: zero, and only touched pages cost memory.
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::runtime_error("emulated board: cannot allocate " + std::to_string(size) + " bytes of RAM");
    }
    ram = static_cast<uint8_t*>(pages);
    try {
        // Big-endian, so the most significant byte of each word comes first in ram; fetch,
        // read_word and write_word depend on that.
        check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc), "uc_open");
        // A MIPS32 Release 2 core of the SoC family's kind.
        check(uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_24KC), "CPU model");
        trace.emplace(uc);
        // The core works directly on our buffer: what it stores shows up in ram with no copying,
        // which fetch and read_memory rely on.
        check(uc_mem_map_ptr(uc, 0, size, UC_PROT_ALL, ram), "RAM");
        check(uc_mmio_map(uc, uart_physical_base, uart_block_size, on_uart_load, this, on_uart_store, this), "UART");
        uc_hook hook;
        // A range whose begin (1) is above its end (0) means every address to Unicorn; the two
        // hooks after this one use the same form.
        check(uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), this, 1, 0), "block hook");
        check(uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_exception), this, 1, 0),
              "exception hook");
        check(uc_hook_add(uc, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(on_unmapped), this, 1, 0),
              "unmapped-access hook");
    } catch (...) {
        // Still null when uc_open itself failed. The engine is closed before the memory it maps is
        // released.
        if (uc != nullptr) {
            uc_close(uc);
        }
        munmap(ram, size);
        throw;
    }
}

emulated_board::impl::~impl() {
    // The engine goes first, because it still maps the buffer.
    uc_close(uc);
    munmap(ram, ram_size);
}

uint32_t emulated_board::impl::physical(uint32_t address, size_t size) const {
    const uint32_t physical_address = address & physical_mask;
    // Comparing with ram_size - size avoids the overflow that address + size could have, and
    // testing size > ram_size first keeps that subtraction from wrapping. With 0x1000 bytes of
    // RAM, 4 bytes at 0x80000FFC pass (0xFFC is not above 0xFFC), while 8 bytes there throw (0xFFC
    // is above 0xFF8).
    if ((address & unmapped_segments_mask) != unmapped_segments_base || size > ram_size ||
        physical_address > ram_size - size) {
        throw std::out_of_range("emulated board: " + hex(address) + " + " + std::to_string(size) +
                                " bytes is not RAM reached through kseg0 or kseg1 (RAM has " +
                                std::to_string(ram_size) + " bytes)");
    }
    return physical_address;
}

// Gives 0 where physical would throw, because hooks call it from beneath the emulator's C code,
// which an exception must not cross. Zero is the MIPS nop, so it cannot pass for a branch to
// itself.
uint32_t emulated_board::impl::fetch(uint32_t address) const {
    const uint32_t physical_address = address & physical_mask;
    // RAM is at least one page, so the subtraction cannot wrap.
    if ((address & unmapped_segments_mask) != unmapped_segments_base || physical_address > ram_size - 4) {
        return 0;
    }
    uint32_t word;
    std::memcpy(&word, ram + physical_address, 4);
    // The guest's words are big-endian; the swap gives their value on a little-endian host.
    return __builtin_bswap32(word);
}

uint32_t emulated_board::impl::gpr(int number) const {
    uint32_t value = 0;
    uc_reg_read(uc, gpr_id(number), &value);
    return value;
}

// Reads everything in one batch call: values[i] points to where the register ids[i] goes. Slots 0
// to 31 are the general registers, 32 the PC and 33 the CP0 Status.
register_file emulated_board::impl::read_registers() const {
    register_file registers{};
    int ids[34];
    void* values[34];
    for (int number = 0; number < 32; ++number) {
        ids[number] = gpr_id(number);
        values[number] = &registers.gpr[number];
    }
    ids[32] = UC_MIPS_REG_PC;
    values[32] = &registers.pc;
    ids[33] = UC_MIPS_REG_CP0_STATUS;
    values[33] = &registers.status;
    uc_reg_read_batch(uc, ids, values, 34);
    return registers;
}

// Notes why and where before asking the emulator to stop. That request by itself ends uc_emu_start
// without an error, so this note is all that tells execute it was not a normal arrival at `until`.
void emulated_board::impl::stop(stop_reason reason, uint32_t pc) {
    run.stop = reason;
    run.stop_pc = pc;
    uc_emu_stop(uc);
}

// Runs before the first instruction of each block. The hand-off is tested first, then the halt,
// then the limit, and each of them returns before the block is counted, so a block that ends the
// run is not in the total.
void emulated_board::impl::on_block(uc_engine*, uint64_t address64, uint32_t size, void* self) {
    auto& board = *static_cast<impl*>(self);
    auto& run = board.run;
    const auto address = static_cast<uint32_t>(address64);
    // Moved along before any test, since the hand-off rule asks which block came before this one.
    // In the first block of a run the previous one is 0.
    run.previous_block = run.block;
    run.block = address;

    // Only the first arrival counts, and only when the block before it starts at or above the
    // rule's bound; reaching the target from lower code is not a hand-off.
    if (run.handoff.target != 0 && !run.handed_off && address == run.handoff.target &&
        run.previous_block >= run.handoff.from_at_or_above) {
        run.handed_off = true;
        run.handoff_instructions = run.instructions;
        run.handoff_registers = board.read_registers();
        // Otherwise the run goes on past the hand-off, with the count and the registers of that
        // moment kept for the result.
        if (run.stop_at_handoff) {
            board.stop(stop_reason::handed_off, address);
            return;
        }
    }
    // Looking at the block's first word is enough. When such a branch ends a longer block, it is
    // taken once, and the next block then starts at the branch itself.
    if (mips::is_branch_to_self(board.fetch(address), address)) {
        board.stop(stop_reason::halted, address);
        return;
    }
    // Each instruction takes four bytes, so a block of 24 bytes counts as 6.
    const uint64_t block_instructions = size / 4;
    // Tested with this block included, so the count never passes the limit: with a limit of 100
    // and 97 counted, a block of 3 still runs, but a block of 4 stops the run at 97.
    if (run.instructions + block_instructions > run.limit) {
        board.stop(stop_reason::instruction_limit, address);
        return;
    }
    run.instructions += block_instructions;
    // An mfc0 at the end of the last block has run by now. Code outside the traced ranges does not
    // call record, so without this it could change the register before the value is read.
    board.trace->settle();
}

// Called before each instruction in a traced range, while the registers still hold its operands.
void emulated_board::impl::on_traced(uc_engine*, uint64_t address, uint32_t, void* self) {
    auto& board = *static_cast<impl*>(self);
    const auto pc = static_cast<uint32_t>(address);
    board.trace->record(pc, board.fetch(pc));
}

void emulated_board::impl::on_store(uc_engine* uc, uc_mem_type, uint64_t address, int size, int64_t, void* self) {
    auto& board = *static_cast<impl*>(self);
    uint32_t pc = 0;
    // The hook is given only the address stored to, so the storing instruction's address is read
    // from the core.
    uc_reg_read(uc, UC_MIPS_REG_PC, &pc);
    board.stores.push_back({pc, static_cast<uint32_t>(address), static_cast<uint32_t>(size)});
}

void emulated_board::impl::on_exception(uc_engine* uc, uint32_t number, void* self) {
    auto& board = *static_cast<impl*>(self);
    // Only noted here; execute turns it into a fault, with the block's address, once the emulator
    // has returned.
    board.run.exception = number;
    uc_emu_stop(uc);
}

bool emulated_board::impl::on_unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                                       void* self) {
    // The emulator's error code does not carry the address or the size, so the text is made here
    // and kept for execute.
    const char* access = type == UC_MEM_WRITE_UNMAPPED ? "store to" : type == UC_MEM_FETCH_UNMAPPED ? "fetch from" : "load from";
    static_cast<impl*>(self)->run.bad_access = std::string(access) + " unmapped address " +
                                               hex(static_cast<uint32_t>(address)) + " (" + std::to_string(size) +
                                               " bytes)";
    return false;  // a fault: the board has nothing there
}

// The offset counts from the start of the mapped UART block; it is not a bus address.
uint64_t emulated_board::impl::on_uart_load(uc_engine*, uint64_t offset, unsigned size, void* self) {
    return static_cast<impl*>(self)->uart.load(static_cast<uint32_t>(offset), size);
}

void emulated_board::impl::on_uart_store(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* self) {
    static_cast<impl*>(self)->uart.store(static_cast<uint32_t>(offset), size, static_cast<uint32_t>(value));
}

// Both calls and boots run through here. It clears the state of the last run, starts the core and
// then works out why it stopped: a hook's own stop first, then an emulator error, then a CPU
// exception, and last the arrival at `until`. Memory, registers, trace and store records carry
// over from earlier runs.
run_result emulated_board::impl::execute(uint32_t begin, uint32_t until, uint64_t limit, const handoff_rule& handoff,
                                         bool stop_at_handoff) {
    run = run_state{};
    run.limit = limit;
    run.handoff = handoff;
    run.stop_at_handoff = stop_at_handoff;
    // The two zeros switch off the emulator's own time and instruction limits; on_block enforces
    // `limit` at block boundaries.
    const uc_err err = uc_emu_start(uc, begin, until, 0, 0);
    // An mfc0 may be the last traced instruction, with no later hook to pick up its value.
    trace->settle();

    run_result result{};
    result.instructions = run.instructions;
    result.handed_off = run.handed_off;
    result.handoff_instructions = run.handoff_instructions;
    result.handoff_registers = run.handoff_registers;
    uint32_t pc = 0;
    uc_reg_read(uc, UC_MIPS_REG_PC, &pc);

    // Has to come first: a stop by a hook gives no emulator error and would otherwise end in the
    // last branch as an arrival at `until`.
    if (run.stop) {
        result.reason = *run.stop;
        result.pc = run.stop_pc;
    } else if (err == UC_ERR_FETCH_UNMAPPED) {
        // After a jump to nowhere the PC holds the target, while run.block is still the last block
        // entered, the one that jumped.
        result.reason = stop_reason::fault;
        result.pc = pc;
        result.fault = "fetch from unmapped address " + hex(pc) + ", reached from the block at " + hex(run.block);
    } else if (err != UC_ERR_OK) {
        result.reason = stop_reason::fault;
        // The start of the block, not the exact instruction that failed.
        result.pc = run.block;
        // The hook's text is there only for unmapped accesses; other errors fall back to the
        // emulator's own message.
        result.fault = run.bad_access.value_or(uc_strerror(err)) + " in the block at " + hex(run.block);
    } else if (run.exception) {
        // Needs a branch of its own, because on_exception stops the emulator in a way that need
        // not show up as an error.
        result.reason = stop_reason::fault;
        result.pc = run.block;
        result.fault = "CPU exception: " + exception_name(*run.exception) + " in the block at " + hex(run.block);
    } else {
        // Nothing else ends a run without an error: execution reached
        // `until`, which the emulator may leave unwritten to the PC when it
        // lies inside a block.
        uc_reg_write(uc, UC_MIPS_REG_PC, &until);
        result.pc = until;
        // The sentinel is the return address that call_address sets. An `until` of 0 means that no
        // stop address was asked for, so arriving there is a stray jump and counts as a fault.
        if (until == return_sentinel) {
            result.reason = stop_reason::returned;
        } else if (until != 0) {
            result.reason = stop_reason::stopped_at;
        } else {
            result.reason = stop_reason::fault;
            result.fault = "jumped to 0x00000000 from the block at " + hex(run.block);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------

emulated_board::emulated_board(uint32_t ram_size) : impl_(std::make_unique<impl>(ram_size)) {}
// Defined here, where impl is complete, as the unique_ptr's deleter requires.
emulated_board::~emulated_board() = default;

uint32_t emulated_board::ram_size() const { return impl_->ram_size; }

// With 32 MiB of RAM this is ram_base + 0x1FF0000. The stack grows down from there, and the 64 KiB
// above it leave room for arguments passed in memory. It needs more than 64 KiB of RAM.
uint32_t emulated_board::default_call_stack() const {
    return platform::ram_base + impl_->ram_size - call_stack_gap;
}

// An empty write returns before the address is checked, so an empty segment may have an address
// outside RAM; read_memory treats an empty read the same way.
void emulated_board::write_memory(uint32_t address, const void* data, size_t size) {
    if (size == 0) {
        return;
    }
    // Through the emulator, so that code already translated from these
    // bytes is thrown away.
    check(uc_mem_write(impl_->uc, impl_->physical(address, size), data, size), "write memory");
}

void emulated_board::read_memory(uint32_t address, void* data, size_t size) const {
    if (size == 0) {
        return;
    }
    // Copied straight from the buffer, which already holds what the core has stored.
    std::memcpy(data, impl_->ram + impl_->physical(address, size), size);
}

std::vector<uint8_t> emulated_board::read_memory(uint32_t address, size_t size) const {
    std::vector<uint8_t> bytes(size);
    read_memory(address, bytes.data(), size);
    return bytes;
}

// Puts the bytes together by hand, so the result does not depend on the host's byte order: 12 34
// 56 78 in memory reads as 0x12345678. The address need not be aligned.
uint32_t emulated_board::read_word(uint32_t address) const {
    uint8_t bytes[4];
    read_memory(address, bytes, 4);
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void emulated_board::write_word(uint32_t address, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    write_memory(address, bytes, 4);
}

void emulated_board::fill_memory(uint32_t address, size_t size, uint8_t value) {
    // Called only for its check: a range that leaves RAM throws before the first byte is written.
    impl_->physical(address, size);
    // At most 1 MiB at a time: 2.5 MiB take two full writes and one of half a chunk. For size 0
    // the chunk is empty and the loop does not start.
    const std::vector<uint8_t> chunk(std::min<size_t>(size, 1u << 20), value);
    for (size_t done = 0; done < size; done += chunk.size()) {
        write_memory(address + static_cast<uint32_t>(done), chunk.data(), std::min(chunk.size(), size - done));
    }
}

void emulated_board::load_elf(const std::string& path) { load_elf(read_elf(path)); }

// May be called for several files. Memory is not cleared in between, and where two files define
// the same symbol, the later value replaces the earlier one.
void emulated_board::load_elf(const elf_file& elf) {
    for (const auto& segment : elf.segments) {
        write_memory(segment.vaddr, segment.bytes.data(), segment.bytes.size());
    }
    for (const auto& [name, value] : elf.symbols) {
        impl_->symbols[name] = value;
    }
}

uint32_t emulated_board::symbol(const std::string& name) const {
    const auto found = impl_->symbols.find(name);
    if (found == impl_->symbols.end()) {
        throw std::runtime_error("emulated board: no symbol " + name + " in the loaded ELF files");
    }
    return found->second;
}

bool emulated_board::has_symbol(const std::string& name) const { return impl_->symbols.count(name) != 0; }

run_result emulated_board::call(const std::string& function, const std::vector<uint32_t>& args,
                                uint64_t max_instructions) {
    return call_address(symbol(function), args, max_instructions);
}

// Calls a function by the o32 convention and runs it until it jumps to the sentinel in ra.
// Registers that are not set here keep what the last run left in them. A stack_pointer of 0
// selects the default stack.
run_result emulated_board::call_address(uint32_t address, const std::vector<uint32_t>& args,
                                        uint64_t max_instructions, uint32_t stack_pointer) {
    const uint32_t sp = stack_pointer != 0 ? stack_pointer : default_call_stack();
    for (size_t index = 0; index < args.size(); ++index) {
        if (index < o32_register_arguments) {
            set_register(gpr_a0 + static_cast<int>(index), args[index]);
        } else {
            // Arguments from the fifth on go above the 16 bytes that belong to the callee: index
            // 5, the sixth, lands at sp + 16 + 4 * (5 - 4) = sp + 20.
            write_word(sp + o32_argument_area + 4 * static_cast<uint32_t>(index - o32_register_arguments),
                       args[index]);
        }
    }
    set_register(gpr_sp, sp);
    set_register(gpr_ra, return_sentinel);
    set_register(gpr_t9, address);  // what PIC code expects of a call
    return impl_->execute(address, return_sentinel, max_instructions, {}, false);
}

// Reads v0 as the last run left it, so it means something only when that run ended with
// `returned`.
uint32_t emulated_board::return_value() const { return impl_->gpr(gpr_v0); }

run_result emulated_board::boot(const std::string& boot_image_path, const std::array<uint32_t, 4>& boot_args,
                                const boot_options& options) {
    return boot(read_elf(boot_image_path), boot_args, options);
}

// Starts an image from its entry with only a0 to a3 and CP0 Status set. The stack pointer is left
// alone, so the image has to set up its own, and nothing from earlier runs is reset.
run_result emulated_board::boot(const elf_file& image, const std::array<uint32_t, 4>& boot_args,
                                const boot_options& options, uint32_t entry_override) {
    if (image.segments.size() != 1) {
        throw std::runtime_error("boot image has " + std::to_string(image.segments.size()) +
                                 " loadable segments; the boot firmware loads exactly one");
    }
    load_elf(image);
    for (int index = 0; index < 4; ++index) {
        set_register(gpr_a0 + index, boot_args[index]);
    }
    uint32_t status = options.initial_status;
    check(uc_reg_write(impl_->uc, UC_MIPS_REG_CP0_STATUS, &status), "CP0 Status");
    // An override of 0 means the image's own entry point.
    const uint32_t entry = entry_override != 0 ? entry_override : image.entry;
    // Without run_kernel the run ends at the hand-off; with it, the hand-off is only recorded and
    // the core goes on.
    return impl_->execute(entry, options.stop_at, options.max_instructions, options.handoff, !options.run_kernel);
}

register_file emulated_board::registers() const { return impl_->read_registers(); }

void emulated_board::set_register(int gpr, uint32_t value) {
    // gpr_id merely adds the number to a base, so a number out of range would name a different
    // register of the emulator.
    if (gpr < 0 || gpr > 31) {
        throw std::out_of_range("emulated board: no general register " + std::to_string(gpr));
    }
    check(uc_reg_write(impl_->uc, gpr_id(gpr), &value), "register write");
}

void emulated_board::set_uart_busy_reads(unsigned busy_reads) { impl_->uart.set_busy_reads(busy_reads); }
void emulated_board::set_uart_busy_status(uint32_t busy_value) { impl_->uart.set_busy_status(busy_value); }
void emulated_board::set_uart_idle_status(uint32_t idle_value) { impl_->uart.set_idle_status(idle_value); }
const std::vector<uart_access>& emulated_board::uart_log() const { return impl_->uart.log(); }
std::string emulated_board::uart_output() const { return impl_->uart.output(); }
void emulated_board::clear_uart() { impl_->uart.clear(); }
void emulated_board::echo_uart_to(int fd) { impl_->uart.echo_to(fd); }

int emulated_board::uart_echo_error() const { return impl_->uart.echo_error(); }

void emulated_board::trace_range(uint32_t begin, uint32_t end) {
    // An empty range must not reach the emulator. The hook's end is inclusive, so begin = end =
    // 0x1000 would become 0x1000 to 0xFFF, which Unicorn takes as every address.
    if (end <= begin) {
        return;
    }
    uc_hook hook;
    // Each call adds a hook of its own, so an instruction in two overlapping ranges is recorded
    // twice.
    check(uc_hook_add(impl_->uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(impl::on_traced), impl_.get(), begin,
                      end - 1),
          "trace hook");
    // Code already translated there was translated without the hook.
    check(uc_ctl_remove_cache(impl_->uc, begin, end), "trace range");
}

const std::vector<cpu_event>& emulated_board::cpu_events() const { return impl_->trace->events(); }
void emulated_board::clear_cpu_events() { impl_->trace->clear(); }

void emulated_board::watch_stores(uint32_t begin, uint32_t end) {
    // Returns early for the same reason as trace_range: end - 1 below begin would watch all of
    // memory.
    if (end <= begin) {
        return;
    }
    uc_hook hook;
    check(uc_hook_add(impl_->uc, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(impl::on_store), impl_.get(),
                      begin, end - 1),
          "store hook");
}

// A reference to the live list, which later runs extend.
const std::vector<emulated_board::store_record>& emulated_board::watched_stores() const { return impl_->stores; }

}  // namespace board
