#pragma once
// quillory --init DIR: a door folder in one command. The shipped display and
// question files are copied into DIR, and a sample configuration file naming
// DIR's drop file is written beside them. A file already in DIR (in any
// case, as the door finds files) is never overwritten, so running it again
// on a live folder only adds what is missing; a symlink that points nowhere
// or a folder in a file's place is kept with a warning, since the door
// cannot read it.

#include <ostream>
#include <string>
#include <vector>

namespace quillory {

// The folder of the shipped files: the first of `candidates` that holds the
// question files, or "" when none does.
std::string FindSharedData(const std::vector<std::string>& candidates);

// Where the program looks for its shipped files: share/quillory beside the
// installed program (../share/quillory from its bin folder), the source
// tree it was built from (for a program run from its build folder), and the
// folder it was built to install into (for a program copied elsewhere).
std::vector<std::string> SharedDataCandidates();

// Fills `dir` (made when missing) from the shipped files in `dataDir` and
// writes `dir`/door.cfg naming `dropFile` (a name in `dir`, or a path) unless
// a door.cfg is there. Reports each file and the next steps on `out`,
// failures and names in the way on `err`, and returns the exit code: 0, or 1
// when a file could not be made.
int InitNodeFolder(const std::string& dir, const std::string& dataDir, const std::string& dropFile,
                   std::ostream& out, std::ostream& err);

}  // namespace quillory
