#include "loader/messages.h"

// Each text is its own 4-byte-aligned constant in its own section (the
// build keeps constants unmerged), so the image holds every one whole.
namespace messages {
alignas(4) const char banner[] = "\n\nQuellor kernel loader for AR7XXX/AR9XXX\n";
alignas(4) const char banner_second_line[] = "LZMA kernel image, decompressed to 0x80060000\n";
alignas(4) const char incorrect_properties[] = "Incorrect LZMA stream properties!\n";
alignas(4) const char decompressing[] = "Decompressing kernel... ";
alignas(4) const char done[] = "done!\n";
alignas(4) const char failed[] = "failed, ";
alignas(4) const char data_error[] = "data error!\n";
alignas(4) const char system_halted[] = "\nSystem halted!\n";
alignas(4) const char starting_kernel[] = "Starting kernel at %08x...\n\n";
}  // namespace messages
