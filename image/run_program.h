// Runs one of the cross tools and waits for it.
#pragma once

#include <string>
#include <vector>

namespace mkbootimage {

// Runs `arguments[0]` with the arguments, no shell between; its own output
// goes to ours. Throws refusal when it cannot start or does not exit 0.
void run_program(const std::vector<std::string>& arguments);

}  // namespace mkbootimage
