// run-bootimage: boots a boot image on the emulated board, as one would try
// it before flashing it. The serial console goes to stdout byte for byte as
// it is sent; one summary line goes to stderr.
//
// Exit status: 0 the kernel was started, 1 halted before the hand-off,
// 2 neither within the instruction limit, 3 fault, 64 usage or bad file,
// 74 the console could not be written to standard output.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "board/emulated_board.h"
#include "board/loader_handoff.h"
#include "host/host_error.h"
#include "host/number_text.h"
#include "host/standard_output.h"

namespace {

constexpr int exit_kernel_started = 0;
constexpr int exit_halted = 1;
constexpr int exit_hung = 2;
constexpr int exit_fault = 3;
constexpr int exit_usage = 64;   // EX_USAGE
constexpr int exit_output = 74;  // EX_IOERR

constexpr const char* usage =
    "usage: run-bootimage [--a0 N] [--a1 N] [--a2 N] [--a3 N] [--max-instructions N] [--no-kernel] [--help] BOOT_IMAGE";

constexpr const char* help_text =
    "usage: run-bootimage [options] BOOT_IMAGE\n"
    "\n"
    "Boots BOOT_IMAGE on the emulated board as the boot firmware would: loaded at\n"
    "its segment's address and entered with a0-a3. The serial console goes to\n"
    "standard output byte for byte; one summary line goes to standard error.\n"
    "\n"
    "  --a0 N ... --a3 N        the firmware's arguments (default 0)\n"
    "  --max-instructions N     stop after N instructions in all (default 4000000000)\n"
    "  --no-kernel              stop at the hand-off instead of running the kernel on\n"
    "  --help                   this text\n"
    "\n"
    "Numbers are decimal or 0x-prefixed hexadecimal. Exit status: 0 the kernel was\n"
    "started, 1 the loader halted, 2 no hand-off or halt within the instruction\n"
    "limit, 3 the emulator faulted, 64 a bad command line or boot image file, 74\n"
    "the console could not be written to standard output.\n";

// Thrown while the command line is parsed and caught in main, which prints the reason with the
// usage line. It does not derive from std::exception, so a handler for that type does not catch
// it.
struct bad_usage {
    std::string reason;
};

struct arguments {
    std::array<uint32_t, 4> boot_args = {};
    // Starts from the loader's options so that the hand-off is watched for; with a plain
    // boot_options the target would be 0 and handed_off would never be set.
    board::boot_options options = board::loader_boot_options();
    std::string image;
    bool help = false;
};

// A count as host::parse_count reads it, at most `max`.
uint64_t parse_number(const std::string& option, const char* text, uint64_t max) {
    uint64_t value = 0;
    // The range check comes before any narrowing: the caller casts a register argument to 32 bits,
    // and 0x100000000 would otherwise turn silently into 0.
    if (!host::parse_count(text, value) || value > max) {
        throw bad_usage{option + " takes a number from 0 to " + std::to_string(max) + ", not '" + text + "'"};
    }
    return value;
}

// Goes through the arguments once from left to right and throws bad_usage at the first one it
// cannot accept. A repeated option overwrites the earlier value, while a second image is refused.
arguments parse_arguments(int argc, char** argv) {
    arguments parsed;
    // boot_options leaves this off, but here running the kernel on is the default and --no-kernel
    // turns it off again.
    parsed.options.run_kernel = true;
    for (int index = 1; index < argc; ++index) {
        const std::string arg = argv[index];
        // Takes the next argument as the option's value and moves index past it, so the loop does
        // not read it again as an option or image. Call it once per option, and only for options
        // that take a value.
        auto value = [&]() -> const char* {
            if (index + 1 >= argc) {
                throw bad_usage{arg + " needs a value"};
            }
            return argv[++index];
        };
        // The length test comes first, which makes arg[3] valid and keeps out longer names such as
        // --a10.
        if (arg.size() == 4 && arg.compare(0, 3, "--a") == 0 && arg[3] >= '0' && arg[3] <= '3') {
            // The digit picks the slot: "--a2 16" stores 16 in boot_args[2], which becomes a2.
            parsed.boot_args[arg[3] - '0'] = static_cast<uint32_t>(parse_number(arg, value(), 0xFFFFFFFFu));
        } else if (arg == "--max-instructions") {
            parsed.options.max_instructions = parse_number(arg, value(), UINT64_MAX);
            if (parsed.options.max_instructions == 0) {
                throw bad_usage{"--max-instructions must be at least 1"};
            }
        } else if (arg == "--no-kernel") {
            parsed.options.run_kernel = false;
        } else if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            // Returns before the check for an image, so --help works alone. Arguments after it are
            // not looked at, but a bad one before it has already thrown.
            return parsed;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and falls through to be taken as the
            // image path.
            throw bad_usage{"unknown option " + arg};
        } else if (!parsed.image.empty()) {
            throw bad_usage{"one boot image only"};
        } else {
            parsed.image = arg;
        }
    }
    if (parsed.image.empty()) {
        throw bad_usage{"no boot image given"};
    }
    return parsed;
}

std::string hex(uint32_t value) { return host::hex32(value, host::hex_digits::lower); }

// What the kernel did after the hand-off, when it was let run.
std::string kernel_outcome(const board::run_result& result) {
    // The instruction counts here cover the whole run, loader included. A stop at the hand-off
    // itself, as with --no-kernel, reaches the default and adds nothing to the line.
    switch (result.reason) {
    case board::stop_reason::halted:
        return "; it halted at " + hex(result.pc) + " after " + std::to_string(result.instructions) +
               " instructions in all";
    case board::stop_reason::instruction_limit:
        return "; it was still running after " + std::to_string(result.instructions) + " instructions in all";
    case board::stop_reason::fault:
        return "; it then faulted: " + result.fault;
    default:
        return "";
    }
}

int report(const board::run_result& result, uint64_t max_instructions) {
    std::string line;
    int status;
    // Tested before the reason, because a kernel that was let run ends with halted,
    // instruction_limit or fault as well. Looking at the reason first would report a kernel's halt
    // as the loader's. The status is therefore 0 once the kernel has started, even if it faults
    // later.
    if (result.handed_off) {
        line = "kernel started at " + hex(result.handoff_registers.pc) + " after " +
               std::to_string(result.handoff_instructions) + " instructions" + kernel_outcome(result);
        status = exit_kernel_started;
    } else if (result.reason == board::stop_reason::halted) {
        line = "loader halted at " + hex(result.pc) + " after " + std::to_string(result.instructions) + " instructions";
        status = exit_halted;
    } else if (result.reason == board::stop_reason::instruction_limit) {
        // Prints the limit asked for, not the count executed, which can be lower because a run
        // stops before the block that would pass the limit.
        line = "no hand-off or halt within " + std::to_string(max_instructions) + " instructions";
        status = exit_hung;
    } else {
        line = "fault after " + std::to_string(result.instructions) + " instructions: " + result.fault;
        status = exit_fault;
    }
    std::fprintf(stderr, "run-bootimage: %s\n", line.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Declared outside the try block because the help and boot steps below still need it.
    arguments parsed;
    try {
        parsed = parse_arguments(argc, argv);
    } catch (const bad_usage& error) {
        std::fprintf(stderr, "run-bootimage: %s; %s\n", error.reason.c_str(), usage);
        return exit_usage;
    }
    if (parsed.help) {
        try {
            host::write_standard_output(help_text, "the help text");
        } catch (const host::error& error) {
            std::fprintf(stderr, "run-bootimage: %s\n", error.what());
            return exit_output;
        }
        return 0;
    }
    try {
        const board::elf_file image = board::read_elf(parsed.image);
        board::emulated_board board;
        // Must be set before boot(): bytes are echoed as the UART model receives them, and those
        // sent earlier would not be written out afterwards.
        board.echo_uart_to(STDOUT_FILENO);
        const board::run_result result = board.boot(image, parsed.boot_args, parsed.options);
        // The summary is printed before the echo is checked, so the outcome of the boot is still
        // shown when the console output failed.
        const int status = report(result, parsed.options.max_instructions);
        // A failed write ends the echo but not the run, so the error is only picked up here. It
        // overrides the boot's own status: a kernel that started still gives 74 if its console
        // output was cut short.
        if (board.uart_echo_error() != 0) {
            std::fprintf(stderr, "run-bootimage: cannot write the console to standard output: %s\n",
                         std::strerror(board.uart_echo_error()));
            return exit_output;
        }
        return status;
    } catch (const std::exception& error) {
        // Errors from reading the image and from boot(), such as an image without exactly one
        // loadable segment, end here with 64, the same status as a bad command line but without
        // the usage text. An emulator fault does not come this way when it is returned as a
        // run_result; report() turns that into 3.
        std::fprintf(stderr, "run-bootimage: %s\n", error.what());
        return exit_usage;
    }
}
