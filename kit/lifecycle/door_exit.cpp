#include "kit/lifecycle/door_exit.h"

#include <cmath>
#include <string>

#include "kit/display/clear.h"
#include "kit/display/delay.h"
#include "kit/display/print_at.h"
#include "kit/dropfiles/drop_formats.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/kit.h"
#include "kit/lifecycle/error_screen.h"

namespace vantrel {
namespace {

// (80 - length) / 2 rounded to the nearest whole number, halves to even.
int Indent(std::string text) {
  if (text.size() > 78) text.resize(78);
  return static_cast<int>(std::nearbyint((80.0 - static_cast<double>(text.size())) / 2.0));
}

void Farewell(Kit& kit) {
  const CallState& c = kit.call;
  bool ansi = c.ansiDetected;
  std::string bbs = Trim(c.bbsName);

  NewLines(kit, 1);
  std::string thanks = "Thank you for using ^" + c.doorTitle + "^";
  int indent = Indent("Thank you for using " + c.doorTitle);
  if (ansi)
    PrintAt(kit, thanks, {.fg = kYellow, .newLine = true, .centre = true});
  else
    PrintAt(kit, std::string(indent, ' ') + thanks, {.fg = kYellow, .newLine = true});
  NewLines(kit, 1);
  std::string wait = "Please wait while |" + bbs + "| reloads.";
  indent = Indent("Please wait while " + bbs + " RELOADS.");
  if (ansi)
    PrintAt(kit, wait, {.fg = kLightCyan, .centre = true});
  else
    PrintAt(kit, std::string(indent, ' ') + wait, {.fg = kLightCyan});
  PrintAt(kit, " ", {.newLine = true});
}

DropContext ContextOf(Kit& kit) {
  DropContext ctx;
  ctx.now = kit.io.clock.Now();
  ctx.system = &kit.io.system;
  return ctx;
}

void WriteBack(Kit& kit) {
  const DropFormat* format = FormatOfType(kit.call.dropFileType);
  if (!format) {
    ErrorScreen(kit, "");
    kit.io.screen.SetCursor(20, 20);
    kit.io.screen.PutText("Error writing System File!!");
    Delay(kit, 4);
    return;
  }
  if (!format->write) return;  // CHAIN.TXT, GTUSER.BBS and DOOR32.SYS are read only
  DropContext ctx = ContextOf(kit);
  if (MaybeFailure failed = format->write(kit.call, ctx)) Trap(kit, Module::kPutSys, *failed);
}

}  // namespace

void CloseCall(Kit& kit, FarewellMode mode) {
  if (kit.life.localSwitch) {
    LocalScreen& s = kit.io.screen;
    s.NewLine();
    s.PutText("Returning you to DOS");
    s.NewLine();
  } else {
    if (mode == FarewellMode::kShow) Farewell(kit);
    WriteBack(kit);
  }
  if (!kit.call.localMode) kit.io.line.Close();
}

void ShowCarrierLost(Kit& kit) {
  if (!kit.call.screenDisplay) return;
  ClearScreen(kit, 0);
  LocalScreen& s = kit.io.screen;
  s.SetColor(kLightRed, kBlack);
  s.SetCursor(10, 20);
  s.PutText("Carrier lost ...");
  s.SetColor(kLightCyan, kBlack);
  s.PutText(" Loading " + kit.call.bbsName);
  s.NewLine();
}

}  // namespace vantrel
