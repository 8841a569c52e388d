/*
 * Turns the command line into one options value, or throws usage_error with the text to show.
 * getopt_long walks the words and returns a code for each option, the switch stores its value, and
 * numeric values pass through one range check. Rules that involve several arguments, such as
 * --stream against the compression choices and the number of files, wait until the loop has seen
 * every option. No file is opened here.
 */
#include "image/options.h"

#include <getopt.h>

#include <string>

#include "host/number_text.h"
#include "image/tool_error.h"

namespace mkbootimage {

// The header's extern declarations give this array and the help text external linkage; a const at
// namespace scope would otherwise be private to its file.
const char usage_line[] = "usage: mkbootimage [options] INPUT OUTPUT   (mkbootimage --help for the options)";

// The limits and defaults in this text are written out by hand, so a change to the constants or to
// the defaults in options has to be repeated here.
const char help_text[] =
    "usage: mkbootimage [options] INPUT OUTPUT\n"
    "\n"
    "Compresses the raw kernel image INPUT into one LZMA stream, links the loader\n"
    "around it for 0x81800000 and writes the boot image OUTPUT, an ELF32 big-endian\n"
    "MIPS executable that the boot firmware loads and enters at 0x80060000.\n"
    "\n"
    "  --stream            INPUT is a ready .lzma stream (13-byte header, then the\n"
    "                      range-coded data), carried byte for byte\n"
    "  --lc N --lp N --pb N\n"
    "                      literal context (0 to 8), literal position (0 to 4) and\n"
    "                      position bits (0 to 4); default 1, 2, 2; liblzma\n"
    "                      encodes only lc + lp <= 4\n"
    "  --dict BYTES        dictionary size, 4096 to 1610612736 (default 8388608)\n"
    "  --end-marker        end the data with an end marker as well as the size\n"
    "  --loader-elf PATH   also write the linked loader ELF (0x81800000, symbols)\n"
    "  --raw PATH          also write the raw loader image\n"
    "  --map               print the memory map that the link laid out\n"
    "  --ram-size BYTES    the board's RAM from 0x80000000 (default 33554432), which\n"
    "                      must hold the probability table\n"
    "  --no-check          let a stream through that breaks the stream rules (size,\n"
    "                      properties, table in RAM) or does not decode to exactly\n"
    "                      its header's size, to test the loader's failures\n"
    "  --help              this text\n"
    "\n"
    "Every stream is decoded before it goes into an image, with the loader's own\n"
    "decoder and, for lc + lp <= 4, with liblzma. Counts are decimal or 0x-prefixed\n"
    "hexadecimal. No output may be an input or another output; a symlinked output\n"
    "is written through to its file, whose mode is kept; directories, devices and\n"
    "FIFOs are refused. Nothing is written unless every file can be made in full.\n";

namespace {

// kseg0 reaches 512 MiB of RAM.
constexpr uint64_t max_ram_size = 512u << 20;

// Codes start at 256, above every character value, so none can be mistaken for the 'h', ':' or '?'
// that getopt_long also returns.
enum option_code : int {
    opt_stream = 256,
    opt_lc,
    opt_lp,
    opt_pb,
    opt_dict,
    opt_end_marker,
    opt_loader_elf,
    opt_raw,
    opt_map,
    opt_ram_size,
    opt_no_check,
    opt_help,
};

// With a null flag pointer getopt_long returns the last field as its code. The row of zeros ends
// the table and must stay last.
const option long_options[] = {
    {"stream", no_argument, nullptr, opt_stream},
    {"lc", required_argument, nullptr, opt_lc},
    {"lp", required_argument, nullptr, opt_lp},
    {"pb", required_argument, nullptr, opt_pb},
    {"dict", required_argument, nullptr, opt_dict},
    {"end-marker", no_argument, nullptr, opt_end_marker},
    {"loader-elf", required_argument, nullptr, opt_loader_elf},
    {"raw", required_argument, nullptr, opt_raw},
    {"map", no_argument, nullptr, opt_map},
    {"ram-size", required_argument, nullptr, opt_ram_size},
    {"no-check", no_argument, nullptr, opt_no_check},
    {"help", no_argument, nullptr, opt_help},
    {nullptr, 0, nullptr, 0},
};

// A count from `low` to `high`, said so when it is not.
uint64_t count_argument(const char* option_name, const char* text, uint64_t low, uint64_t high) {
    uint64_t value = 0;
    // A text that does not parse leaves value at 0, which may lie within the range, so the parse
    // result has to be tested as well as the limits.
    if (!host::parse_count(text, value) || value < low || value > high) {
        // For --lc 9 the message reads "--lc takes a count up to 8, not '9'"; --dict 100 gets
        // "from 4,096 to 1,610,612,736".
        const std::string range = low == 0 ? "up to " + host::grouped(high)
                                           : "from " + host::grouped(low) + " to " + host::grouped(high);
        throw usage_error(std::string("--") + option_name + " takes a count " + range + ", not '" + text + "'");
    }
    return value;
}

// The cast loses nothing, as the count is at most `high`, itself 32 bits wide.
uint32_t bits_argument(const char* option_name, const char* text, uint32_t high) {
    return static_cast<uint32_t>(count_argument(option_name, text, 0, high));
}

// The option getopt stopped at: a short one inside a group ("-xy") is
// known only by its letter, a long one by its whole word.
std::string unknown_option(char** argv) {
    if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
    // optind has already moved past the unknown long option, so its word is one back.
    return argv[optind - 1];
}

}  // namespace

options parse_options(int argc, char** argv) {
    options parsed;
    bool compression_chosen = false;
    opterr = 0;  // our own messages
    // getopt keeps its position in a global; setting it to 1 starts the scan at the first word
    // after the program name.
    optind = 1;
    for (;;) {
        // The leading ':' makes a missing value come back as ':' instead of '?', which lets the
        // two errors have different messages.
        const int code = getopt_long(argc, argv, ":h", long_options, nullptr);
        if (code == -1) break;
        switch (code) {
        case opt_stream: parsed.ready_stream = true; break;
        // Each of the three values is limited on its own; the sum lc + lp is not tested in this
        // function. The flag records that the option was given, so even a value equal to the
        // default conflicts with --stream.
        case opt_lc: parsed.compression.properties.lc = bits_argument("lc", optarg, max_lc); compression_chosen = true; break;
        case opt_lp: parsed.compression.properties.lp = bits_argument("lp", optarg, max_lp); compression_chosen = true; break;
        case opt_pb: parsed.compression.properties.pb = bits_argument("pb", optarg, max_pb); compression_chosen = true; break;
        case opt_dict:
            // The upper limit, 1610612736, is below 2^32, so the cast keeps the value.
            parsed.compression.dictionary_size =
                static_cast<uint32_t>(count_argument("dict", optarg, min_dictionary_size, max_dictionary_size));
            compression_chosen = true;
            break;
        case opt_end_marker: parsed.compression.end_marker = true; compression_chosen = true; break;
        case opt_loader_elf: parsed.loader_elf_path = optarg; break;
        case opt_raw: parsed.raw_image_path = optarg; break;
        case opt_map: parsed.print_map = true; break;
        // At most 512 MiB, so RAM from 0x80000000 ends at 0xA0000000 or below and its end still
        // fits in 32 bits. A size of 0 is accepted here.
        case opt_ram_size: parsed.ram_size = count_argument("ram-size", optarg, 0, max_ram_size); break;
        case opt_no_check: parsed.check = false; break;
        case 'h':
        // Returns at once, so help needs no file arguments and later words are not looked at; a
        // bad option before it has already thrown.
        case opt_help: parsed.help = true; return parsed;
        // A value can only be missing when the option is the last word, which is the one just
        // before optind.
        case ':': throw usage_error(std::string("option '") + argv[optind - 1] + "' needs a value");
        default: throw usage_error("unknown option '" + unknown_option(argv) + "'");
        }
    }
    // Tested after the loop because the options may come in either order.
    if (parsed.ready_stream && compression_chosen) {
        throw usage_error("--lc, --lp, --pb, --dict and --end-marker choose the compression; a --stream is "
                          "carried as it is");
    }
    // What remains from optind on are the file arguments; exactly two must be left before they are
    // read below.
    if (argc - optind != 2) throw usage_error("expected INPUT and OUTPUT, got " + std::to_string(argc - optind) +
                                              " file argument" + (argc - optind == 1 ? "" : "s"));
    parsed.input = argv[optind];
    parsed.output = argv[optind + 1];
    return parsed;
}

}  // namespace mkbootimage
