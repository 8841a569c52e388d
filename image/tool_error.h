// The two ways mkbootimage stops early: a refusal of its input (one line
// naming the rule and the numbers, exit 1) and a misuse of its command line
// (one line and the usage line, exit 64).
#pragma once

#include <stdexcept>
#include <string>

namespace mkbootimage {

constexpr int exit_refused = 1;
constexpr int exit_usage = 64;  // EX_USAGE

struct refusal : std::runtime_error {
    explicit refusal(const std::string& reason) : std::runtime_error(reason) {}
};

struct usage_error : std::runtime_error {
    explicit usage_error(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace mkbootimage
