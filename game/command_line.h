#pragma once
// The program's own options for the sysop: --help, --version, --dump-call,
// --check, --init, --scores.
// Anything else is the door's command line, handed to the kit.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
struct Kit;
}

namespace quillory {

// Runs the tool option in `args` if there is one and returns the exit code;
// nullopt when the arguments are a door's command line. `dumpCall` runs
// --dump-call on a kit the caller builds (main wires the platform).
std::optional<int> HandleToolOptions(const std::vector<std::string>& args,
                                     const std::function<int(const std::string&)>& dumpCall);

// --dump-call: reads the call CONFIG names, as start-up would, without
// opening the line, and prints it as JSON; the exit code.
int DumpCall(vantrel::Kit& kit, const std::string& config);

}  // namespace quillory
