#include "game/command_line.h"

#include <cstdio>
#include <ostream>
#include <streambuf>

#include "game/node_init.h"
#include "game/question_check.h"
#include "game/quillory.h"
#include "game/score_tools.h"
#include "kit/dropfiles/call_json.h"
#include "kit/kit.h"
#include "kit/league/league_command.h"
#include "kit/lifecycle/charset_choice.h"
#include "kit/lifecycle/door_error.h"
#include "kit/lifecycle/door_start.h"
#include "kit/platform/linux_clock.h"

using namespace vantrel;

namespace quillory {
namespace {

// The tool options print through streams over the C library's standard
// output and error (so their order with its own output stays). <iostream>'s
// standard streams would be set up, with their locale, at every start of
// the door, whose calls never use them.
class StdioBuf : public std::streambuf {
 public:
  explicit StdioBuf(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
};

std::ostream& Out() {
  static StdioBuf buf(stdout);
  static std::ostream out(&buf);
  return out;
}

std::ostream& Err() {
  static StdioBuf buf(stderr);
  static std::ostream err(&buf);
  return err;
}

const char kUsage[] =
    "Usage: quillory CONFIG [/IRQ]       play a call for the BBS, as CONFIG says\n"
    "       quillory LOCAL               play a local test call at this terminal\n"
    "       quillory --dump-call CONFIG  show what the door reads from CONFIG and\n"
    "                                    its drop file, as JSON, opening no line\n"
    "       quillory --check FILE...     check question files before callers do\n"
    "       quillory --init DIR [DROP]   make DIR a door folder: the shipped files\n"
    "                                    and a door.cfg naming DIR/DOOR.SYS (or\n"
    "                                    DROP); files already there are kept\n"
    "       quillory --scores            list the top ten of the door folder it\n"
    "                                    runs in\n"
    "       quillory --scores reset      start the top ten afresh; the old score\n"
    "                                    file is kept as QUILLOR.BUL.YYYY-MM-DD\n"
    "       quillory --scores remove NAME  take NAME's place out of the top ten\n"
    "       quillory --league keygen|send|toss|status [DIR]\n"
    "                                    the InterBBS league of league.cfg in DIR\n"
    "                                    (this folder): make the key, send the new\n"
    "                                    scores to the hub, take the packets the\n"
    "                                    mailer received, show what is known\n"
    "       quillory --help | --version\n"
    "\n"
    "--check reads each question file as the quiz does: records of eight lines\n"
    "(question, four answers, key A to D, right and wrong message), every shown\n"
    "line short enough for its row. It prints FILE:LINE: problem for each fault\n"
    "and exits with 1 when it found any; FILE:LINE: warning: for text that the\n"
    "colour markup would change (such as the pipes of \"DIR | MORE\").\n"
    "\n"
    "--scores reset and --scores remove rewrite both bulletins; each takes the\n"
    "lock a call takes to enter its score, so calls may go on meanwhile.\n"
    "\n"
    "The configuration file (CR LF or LF line ends):\n"
    "  line 1  path of the drop file the BBS writes: DOOR.SYS, DOOR32.SYS,\n"
    "          USERINFO.DAT, PCBOARD.SYS, USERS.SYS, DORINFOx.DEF, CALLINFO.BBS,\n"
    "          SFDOORS.DAT, TRIBBS.SYS, CHAIN.TXT or GTUSER.BBS; %PCBDRIVE% and\n"
    "          %PCBDIR% in it are replaced from the environment\n"
    "  line 2  name of the BBS\n"
    "  line 3  sysop's first name\n"
    "  line 4  sysop's last name\n"
    "  line 5  for GTUSER.BBS: the port number\n"
    "  line 6  for GTUSER.BBS: the node number\n"
    "\n"
    "The line to the caller: port n of the drop file is /dev/ttyS<n-1>, unless\n"
    "VANTREL_LINE names another:\n"
    "  VANTREL_LINE=/dev/PATH     a serial device or the slave of a pseudo-terminal\n"
    "  VANTREL_LINE=stdio         the door's standard input and output\n"
    "  VANTREL_LINE=fd:N          an inherited descriptor (socket, tty or pipe)\n"
    "  VANTREL_LINE=telnet-fd:N   the same, speaking telnet\n"
    "A DOOR32.SYS drop file names the line itself (its comm type and handle),\n"
    "unless VANTREL_LINE is set. A drop file for a local call uses no line.\n"
    "\n"
    "The caller's character set: VANTREL_CHARSET=cp437 (the default) sends the\n"
    "door's code page 437 bytes as they are; utf8 sends them as UTF-8 and reads\n"
    "UTF-8 keys; auto asks the caller's terminal which of the two it shows.\n"
    "\n"
    "Environment: VANTREL_LINE and VANTREL_CHARSET (above); VANTREL_HEADLESS (set:\n"
    "no sysop screen even on a terminal); IRQ (with /%IRQ% on the command line);\n"
    "PCBDRIVE, PCBDIR (in line 1 of CONFIG); PCBDAT (the path of PCBOARD.DAT).\n"
    "Files in the current folder: the display and question files, QUILLOR.BUL\n"
    "(scores), QUILLOR.BLT and QUILLORG.BLT (the top-ten bulletins), VANTREL.ERR\n"
    "(the error log); with league.cfg: LEAGUE.JNL, LEAGUE.TAB, LEAGUE.SND and the\n"
    "league bulletins LEAGUE.BLT and LEAGUEG.BLT (see LEAGUE.md).\n";

}  // namespace

int DumpCall(Kit& kit, const std::string& config) {
  NameTheDoor(kit);
  CallLoad load = LoadCall(kit, config);
  switch (load.outcome) {
    case CallLoad::kOk:
      if (std::string charset = kit.io.system.Env("VANTREL_CHARSET");
          !ParseCharsetSetting(charset).understood)
        Err() << "quillory: VANTREL_CHARSET=" << charset
              << " is not understood (cp437, utf8 or auto); the call uses cp437\n";
      Out() << CallStateJson(kit.call) << "\n";
      return 0;
    case CallLoad::kNoConfigFile:
      Err() << "quillory: No Configuration file has been specified!\n";
      return 2;
    case CallLoad::kUnknownDropFile:
      Err() << "quillory: Configuration error! The drop-file path \"" << kit.call.dropFilePath
            << "\" names none of the known drop files.\n";
      return 1;
    case CallLoad::kFailed: break;
  }
  Err() << "quillory: " << ErrorName(load.failure.code) << " (error " << load.failure.code
        << ", location " << load.failure.location << ")";
  if (!load.failure.detail.empty()) Err() << ": " << load.failure.detail;
  Err() << "\n";
  return 1;
}

namespace {

std::optional<int> RunToolOption(const std::vector<std::string>& args,
                                 const std::function<int(const std::string&)>& dumpCall) {
  if (args.empty()) return std::nullopt;
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    Out() << kUsage;
    return 0;
  }
  if (first == "--version") {
    Out() << kTitle << kVersion << " (Vantrel door kit)\n";
    return 0;
  }
  if (first == "--dump-call") {
    if (args.size() != 2) {
      Err() << "quillory: --dump-call takes the path of one configuration file\n";
      return 2;
    }
    return dumpCall(args[1]);
  }
  if (first == "--check") {
    if (args.size() < 2) {
      Err() << "quillory: --check takes the paths of one or more question files\n";
      return 2;
    }
    return CheckQuestionFiles({args.begin() + 1, args.end()}, Out()) ? 1 : 0;
  }
  if (first == "--init") {
    if (args.size() < 2 || args.size() > 3) {
      Err() << "quillory: --init takes a folder and, if it is not DOOR.SYS, the drop file\n";
      return 2;
    }
    std::string data = FindSharedData(SharedDataCandidates());
    if (data.empty()) {
      Err() << "quillory: the shipped files are not installed (looked in:";
      for (const std::string& dir : SharedDataCandidates()) Err() << " " << dir;
      Err() << ")\n";
      return 1;
    }
    return InitNodeFolder(args[1], data, args.size() == 3 ? args[2] : "DOOR.SYS", Out(), Err());
  }
  if (first == "--scores") {
    LinuxClock clock;
    return RunScoresTool({args.begin() + 1, args.end()}, clock, Out(), Err());
  }
  if (first == "--league")
    return RunLeagueCommand({args.begin() + 1, args.end()}, kTitle, Out(), Err());
  if (first.rfind("--", 0) == 0) {
    Err() << "quillory: unknown option " << first << " (see quillory --help)\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> HandleToolOptions(const std::vector<std::string>& args,
                                     const std::function<int(const std::string&)>& dumpCall) {
  std::optional<int> code = RunToolOption(args, dumpCall);
  // Output that never arrived (a closed pipe, a full disk) is no success.
  if (code && *code == 0 && !Out().flush()) {
    Err() << "quillory: cannot write to standard output\n";
    return 1;
  }
  return code;
}

}  // namespace quillory
