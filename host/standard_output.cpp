#include "host/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "host/files.h"
#include "host/host_error.h"

namespace host {

void write_standard_output(const std::string& text, const std::string& what) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            throw error("cannot write " + what + " to standard output: " + errno_text());
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace host
