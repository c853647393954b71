#include "kit/call_end.h"

#include "kit/kit.h"

namespace vantrel {
namespace {

struct ModuleEntry {
  Module module;
  const char* name;
};

const ModuleEntry kModuleNames[] = {
    {Module::kGame, "GAME"},     {Module::kKit, "KIT"},       {Module::kBulletin, "BULLETIN"},
    {Module::kGetSys, "GETSYS"}, {Module::kPutSys, "PUTSYS"},
};

}  // namespace

const char* ModuleName(Module module) {
  for (const ModuleEntry& e : kModuleNames)
    if (e.module == module) return e.name;
  return "?";
}

void EndCall(Kit& kit, const CallEnd& end) {
  kit.life.end = end;
  throw DoorEnd{end};
}

void DoorExit(Kit& kit, FarewellMode mode) {
  EndCall(kit, CallEnd{.reason = EndReason::kQuit, .farewell = mode});
}

void CarrierLost(Kit& kit) {
  EndCall(kit, CallEnd{.reason = EndReason::kCarrierLost});
}

void EndBeforeCall(Kit& kit) {
  EndCall(kit, CallEnd{.reason = EndReason::kNoCall});
}

void Trap(Kit& kit, Module module, const Failure& failure) {
  EndCall(kit, CallEnd{.reason = EndReason::kFailure, .module = module, .failure = failure});
}

}  // namespace vantrel
