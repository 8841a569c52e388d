// run-bootimage: boots a boot image on the emulated board, as one would try
// it before flashing it. The serial console goes to stdout byte for byte as
// it is sent; one summary line goes to stderr.
//
// Exit status: 0 the kernel was started, 1 halted before the hand-off,
// 2 neither within the instruction limit, 3 fault, 64 usage or bad file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "board/emulated_board.h"
#include "board/loader_handoff.h"

namespace {

constexpr int exit_kernel_started = 0;
constexpr int exit_halted = 1;
constexpr int exit_hung = 2;
constexpr int exit_fault = 3;
constexpr int exit_usage = 64;

constexpr const char* usage =
    "usage: run-bootimage [--a0 N] [--a1 N] [--a2 N] [--a3 N] [--max-instructions N] [--no-kernel] BOOT_IMAGE";

struct bad_usage {
    std::string reason;
};

struct arguments {
    std::array<uint32_t, 4> boot_args = {};
    board::boot_options options = board::loader_boot_options();
    std::string image;
};

// A decimal number, or a hexadecimal one after 0x.
uint64_t parse_number(const std::string& option, const char* text, uint64_t max) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (*digits == '\0' || *digits == '-' || *digits == '+' || *end != '\0' || errno == ERANGE || value > max) {
        throw bad_usage{option + " takes a number from 0 to " + std::to_string(max) + ", not '" + text + "'"};
    }
    return value;
}

arguments parse_arguments(int argc, char** argv) {
    arguments parsed;
    parsed.options.run_kernel = true;
    for (int index = 1; index < argc; ++index) {
        const std::string arg = argv[index];
        auto value = [&]() -> const char* {
            if (index + 1 >= argc) {
                throw bad_usage{arg + " needs a value"};
            }
            return argv[++index];
        };
        if (arg.size() == 4 && arg.compare(0, 3, "--a") == 0 && arg[3] >= '0' && arg[3] <= '3') {
            parsed.boot_args[arg[3] - '0'] = static_cast<uint32_t>(parse_number(arg, value(), 0xFFFFFFFFu));
        } else if (arg == "--max-instructions") {
            parsed.options.max_instructions = parse_number(arg, value(), UINT64_MAX);
            if (parsed.options.max_instructions == 0) {
                throw bad_usage{"--max-instructions must be at least 1"};
            }
        } else if (arg == "--no-kernel") {
            parsed.options.run_kernel = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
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

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// What the kernel did after the hand-off, when it was let run.
std::string kernel_outcome(const board::run_result& result) {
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
    if (result.handed_off) {
        line = "kernel started at " + hex(result.handoff_registers.pc) + " after " +
               std::to_string(result.handoff_instructions) + " instructions" + kernel_outcome(result);
        status = exit_kernel_started;
    } else if (result.reason == board::stop_reason::halted) {
        line = "loader halted at " + hex(result.pc) + " after " + std::to_string(result.instructions) + " instructions";
        status = exit_halted;
    } else if (result.reason == board::stop_reason::instruction_limit) {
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
    arguments parsed;
    try {
        parsed = parse_arguments(argc, argv);
    } catch (const bad_usage& error) {
        std::fprintf(stderr, "run-bootimage: %s; %s\n", error.reason.c_str(), usage);
        return exit_usage;
    }
    try {
        const board::elf_file image = board::read_elf(parsed.image);
        board::emulated_board board;
        board.echo_uart_to(STDOUT_FILENO);
        const board::run_result result = board.boot(image, parsed.boot_args, parsed.options);
        return report(result, parsed.options.max_instructions);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run-bootimage: %s\n", error.what());
        return exit_usage;
    }
}
