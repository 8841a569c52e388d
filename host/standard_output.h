// Writing to standard output, where a failure (a full disk, a closed pipe)
// is an error the tool reports, not output silently lost.
#pragma once

#include <string>

namespace host {

// Writes all of `text` to file descriptor 1; throws host::error "cannot
// write <what> to standard output: <reason>".
void write_standard_output(const std::string& text, const std::string& what);

}  // namespace host
