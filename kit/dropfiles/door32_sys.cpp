#include "kit/dropfiles/door32_sys.h"

#include <cstdint>

#include "kit/dropfiles/drop_fields.h"

namespace vantrel {
namespace {

constexpr int kDoor32Location = 140;
constexpr int kDoor32Lines = 11;
constexpr Num kCommLocal = 0;
constexpr Num kCommTelnet = 2;

constexpr DropField kDoor32Fields[] = {
    NumberField(1, &CallState::door32CommType), NumberField(2, &CallState::door32Handle),
    TextField(4, &CallState::door32BbsName),    NumberField(5, &CallState::userRecord),
    TextField(6, &CallState::userName),         TextField(7, &CallState::callerAlias),
    NumberField(8, &CallState::securityLevel),  NumberField(9, &CallState::minutesLeftAtStart),
    NumberField(11, &CallState::nodeNumber),
};

// The lines that decide the line and the caller: comm type, handle, speed, name, minutes left.
constexpr int kDoor32Deciding[] = {1, 2, 3, 6, 9};

}  // namespace

bool Door32SpeaksTelnet(const CallState& call) {
  // Synchronet labels its handle telnet, but it is a pass-through on which
  // Synchronet itself speaks telnet with the caller: plain bytes for the door.
  if (Upper(call.door32BbsName).find("SYNCHRONET") != std::string::npos) return false;
  return call.door32CommType == kCommTelnet;
}

MaybeFailure ReadDoor32Sys(CallState& call, const DropContext& ctx) {
  std::vector<std::string> lines;
  if (MaybeFailure failed = ReadDropFile(call.dropFilePath, kDoor32Location, kDoor32Lines, true,
                                         kDoor32Fields, kDoor32Deciding, call, &lines))
    return failed;

  // WWIV writes comm type 0 for its socket chains although line 2 hands
  // over the caller's socket: an open socket there is a telnet call.
  if (call.door32CommType == kCommLocal && call.door32Handle >= 0 &&
      call.door32Handle <= INT32_MAX && ctx.IsOpenSocket(static_cast<int>(call.door32Handle)))
    call.door32CommType = kCommTelnet;
  call.connectBaud = call.door32CommType == kCommLocal ? "LOCAL" : LineAt(lines, 3);
  call.systemName = call.door32BbsName;
  // Emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 the most the BBS knows;
  // all but plain ASCII understand ANSI colour.
  Num emulation = 0;
  if (MaybeFailure failed = Number(LineAt(lines, 10), &emulation, kDoor32Location)) return failed;
  call.ansiDetected = call.colorGraphics = emulation >= 1;
  if (call.nodeNumber < 1) call.nodeNumber = 1;

  call.screenDisplay = true;
  call.timesOn = 1;
  call.lastCallDate = "01-01-80";
  SetLogonNow(call, ctx.now);
  return std::nullopt;
}

}  // namespace vantrel
