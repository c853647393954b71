// quillory: the QUILLORY trivia door on the Linux platform.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "game/command_line.h"
#include "game/quillory.h"
#include "kit/failure.h"
#include "kit/kit.h"
#include "kit/lifecycle/run_call.h"
#include "kit/platform/charset_line.h"
#include "kit/platform/fd_line.h"
#include "kit/platform/line_choice.h"
#include "kit/platform/linux_clock.h"
#include "kit/platform/linux_system.h"
#include "kit/platform/local_screen.h"
#include "kit/platform/ncurses_renderer.h"
#include "kit/platform/signals.h"
#include "kit/platform/terminal_keyboard.h"

using namespace vantrel;

namespace {

// The sysop's terminal is the door's own standard input and output, unless
// those carry the caller (VANTREL_LINE=stdio) or are not a terminal at all.
bool HaveSysopTerminal(const System& system) {
  std::string line = system.Env("VANTREL_LINE");
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (line.find("stdio") != std::string::npos) return false;
  if (!system.Env("VANTREL_HEADLESS").empty()) return false;
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// The caller's line as the door opens it: VANTREL_LINE, else the descriptor
// a DOOR32.SYS hands over, else the serial device of the port; none before
// the drop file is read, unless VANTREL_LINE names it.
LineChoice PlannedLine(const System& system, const CallState* call) {
  if (call && call->localMode) return {};
  std::string setting = system.Env("VANTREL_LINE");
  if (setting.find_first_not_of(" \t") == std::string::npos) {
    if (!call || call->dropFilePath.empty()) return {};
    if (call->dropFileType == DropFileType::kDoor32Sys && call->door32CommType != 0)
      setting = "fd:" + std::to_string(Clamp32(call->door32Handle));
  }
  std::string error;
  return ParseLineChoice(setting, call ? static_cast<int>(Clamp16(call->comPort)) : 0, &error);
}

// --dump-call: the call as start-up reads it, on a kit with no line opened,
// no sysop screen and no keyboard.
int DumpCall(const std::string& config) {
  LinuxSystem system(std::vector<std::string>{config});
  LinuxClock clock;
  FdLine line;
  LocalScreen screen;
  NoKeyboard keyboard;
  NullRenderer renderer;
  Kit kit(Platform{clock, line, keyboard, screen, renderer, system});
  return quillory::DumpCall(kit, config);
}

int RunDoor(int argc, char** argv) {
  InstallSignalHandlers();
  LinuxSystem system(argc, argv);
  LinuxClock clock;
  FdLine line;
  LocalScreen screen;
  // The renderer takes the terminal before the keyboard and gives it back after.
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Keyboard> keyboard;
  TerminalKeyboard* terminalKeys = nullptr;
  NcursesRenderer* ncurses = nullptr;

  // Reports stay off the caller's line; the call record tells which line
  // that is once the drop file is read.
  const CallState* call = nullptr;
  system.SetStandardErrorIsLine(
      [&system, &call] { return IsCallerLine(STDERR_FILENO, PlannedLine(system, call)); });

  std::unique_ptr<NcursesRenderer> view;
  if (HaveSysopTerminal(system)) {
    view = std::make_unique<NcursesRenderer>(STDOUT_FILENO, "quillory");
    // A terminal the screen cannot be drawn on would stay blank (or show
    // the rows run together) for the whole call: the door runs without it.
    if (!view->Ok()) {
      system.ReportToSysop("quillory: no sysop screen: " + view->Problem() +
                           "; running without one (set TERM to the terminal's type, such as "
                           "xterm or linux, to see the call)");
      view.reset();
    }
  }
  if (view) {
    auto keys =
        std::make_unique<TerminalKeyboard>(STDIN_FILENO, [&clock] { return clock.MonotonicMs(); });
    terminalKeys = keys.get();
    ncurses = view.get();
    keyboard = std::move(keys);
    renderer = std::move(view);
    clock.SetKeyboard(STDIN_FILENO, [terminalKeys] { return terminalKeys->PendingDeadlineMs(); });
    ShellTerminal shell;
    shell.renderer = renderer.get();
    shell.fd = STDIN_FILENO;
    shell.restoreModes = [terminalKeys] { terminalKeys->Restore(); };
    shell.rawModes = [terminalKeys] { terminalKeys->MakeRaw(); };
    system.SetShellTerminal(shell);
  } else {
    keyboard = std::make_unique<NoKeyboard>();
    renderer = std::make_unique<NullRenderer>();
  }
  clock.SetLine(&line);
  clock.SetBeforeSleep([&] {
    if (TakeResize() && ncurses) ncurses->Resized();
    renderer->Present(screen);
  });

  // The caller's character set is a layer above the line and its telnet filter.
  CharsetLine callerLine(line);
  Kit kit(Platform{clock, callerLine, *keyboard, screen, *renderer, system});
  call = &kit.call;
  return RunCall(kit, quillory::RunGame);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (std::optional<int> handled = quillory::HandleToolOptions(args, DumpCall)) return *handled;
  // Whatever ends the door, RunDoor's platform pieces are gone by the time
  // it gets here: the sysop's terminal and the caller's line are restored.
  try {
    return RunDoor(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillory: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "quillory: unexpected failure\n");
  }
  return 1;
}
