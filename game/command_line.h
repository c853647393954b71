#pragma once
// The program's own options for the sysop: --help, --version, --dump-call,
// --check.
// Anything else is the door's command line, handed to the kit.

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Runs the tool option in `args` if there is one and returns the exit code;
// nullopt when the arguments are a door's command line.
std::optional<int> HandleToolOptions(const std::vector<std::string>& args);

}  // namespace quillory
