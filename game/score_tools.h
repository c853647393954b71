#pragma once
// quillory --scores: the sysop's hand on the top-ten list of the door folder
// it runs in. Each command takes the lock a call takes for its score, so a
// node entering a score meanwhile is neither lost nor mixed in.

#include <ostream>
#include <string>
#include <vector>

namespace vantrel {
class Clock;
}

namespace quillory {

// `args` are what follows --scores: nothing (the list), "reset", or
// "remove" and a name (its words may be separate arguments). Waits for
// another node's lock on `clock`. Reports on `out`, failures on `err`, and
// returns the exit code: 0, 1 when it failed or found no such name, 2 for
// arguments it does not take.
int RunScoresTool(const std::vector<std::string>& args, vantrel::Clock& clock, std::ostream& out,
                  std::ostream& err);

}  // namespace quillory
