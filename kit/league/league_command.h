#pragma once
// quillory --league COMMAND [FOLDER]: keygen, send, toss and status, run by
// the sysop or from the BBS's event scheduler or cron, in the node folder
// (or FOLDER) that holds league.cfg.

#include <ostream>
#include <string>
#include <vector>

namespace vantrel {

// Runs the command in `args` (the words after --league); the exit code:
// 0 done, 1 failed (the reasons on `err` and in the system log), 2 a wrong
// command line.
int RunLeagueCommand(const std::vector<std::string>& args, const std::string& doorTitle,
                     std::ostream& out, std::ostream& err);

}  // namespace vantrel
