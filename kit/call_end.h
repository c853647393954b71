#pragma once
// How a call ends. Wherever the end is found (a failed send, the idle limit,
// the time allowance, the sysop's F8, the game's quit, a failure no code
// handles), the code there only raises the reason with EndCall; RunCall
// (kit/lifecycle/run_call.h) carries it out once, at the top.

#include "kit/failure.h"

namespace vantrel {

struct Kit;

// Whether the orderly end shows the farewell lines.
enum class FarewellMode { kSkip, kShow };

// Where a trapped failure arose; its name leads the detail of the report, so
// that a sysop reading standard error or the system log sees which part of
// the door failed: reading the drop file (GETSYS), writing it back (PUTSYS),
// the score file and bulletin (BULLETIN), the game's own files (GAME) or the
// kit's (KIT).
enum class Module { kGame, kKit, kBulletin, kGetSys, kPutSys };

// "GAME", "KIT", "BULLETIN", "GETSYS", "PUTSYS".
const char* ModuleName(Module module);

enum class EndReason {
  kQuit,         // the game ended the call: its quit sequence, or a caller it refuses
  kCarrierLost,  // the caller hung up, or the door was asked to stop
  kIdle,         // the idle limit
  kTimeUp,       // the time allowance ran out
  kSysopEnd,     // the sysop's F8
  kFailure,      // a run-time failure no code handles
  kNoCall,       // start-up found no call to play: nothing is written back
};

struct CallEnd {
  EndReason reason = EndReason::kQuit;
  FarewellMode farewell = FarewellMode::kSkip;  // the orderly ends
  Module module = Module::kKit;                 // kFailure
  Failure failure = {};                         // kFailure: code, location and detail
};

// Thrown by EndCall and caught by RunCall, which carries the end out.
struct DoorEnd {
  CallEnd end;
};

// Records the end in the kit (`life.end`) and throws DoorEnd; nothing else.
[[noreturn]] void EndCall(Kit& kit, const CallEnd& end);

// The orderly end, with or without the farewell.
[[noreturn]] void DoorExit(Kit& kit, FarewellMode mode);

// The carrier dropped (or the door was asked to stop): the drop file is
// written back, no farewell.
[[noreturn]] void CarrierLost(Kit& kit);

// Start-up found no call to play: what it showed stays on the local screen,
// nothing is written back and no line is left open.
[[noreturn]] void EndBeforeCall(Kit& kit);

// A module's trap: ends the call with a failure, reported with the module's
// name before the failure's detail ("GETSYS: /bbs/DOOR.SYS: ..."). Nothing is
// written back; the error log's line is the same for every module.
[[noreturn]] void Trap(Kit& kit, Module module, const Failure& failure);
[[noreturn]] inline void GameTrap(Kit& kit, const Failure& f) {
  Trap(kit, Module::kGame, f);
}
[[noreturn]] inline void KitTrap(Kit& kit, const Failure& f) {
  Trap(kit, Module::kKit, f);
}

}  // namespace vantrel
