/*
 * Sends a whole text to descriptor 1 and turns a failed write into an exception that carries the
 * errno text.
 */
#include "host/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "host/files.h"
#include "host/host_error.h"

namespace host {

void write_standard_output(const std::string& text, const std::string& what) {
    if (!write_all(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        throw error("cannot write " + what + " to standard output: " + errno_text());
    }
}

}  // namespace host
