// What the host library throws: one line that names the file, program or
// text and the reason, ready to follow "<tool>: ".
#pragma once

#include <stdexcept>
#include <string>

namespace host {

struct error : std::runtime_error {
    explicit error(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace host
