#pragma once
// The kit's single record of the call: caller, line, limits, switches, the
// game's identity, and every drop-file value carried for the write-back.
//
// Every yes/no is a bool; each reader and writer converts it from and to its
// file's own spelling (-1/" 0", Y/N, TRUE/FALSE). Numbers read from drop files are kept wide
// (64-bit) so that a value beyond its classic field ("unlimited" 32768 in a
// 16-bit field) is written back exactly as it was read; where the door itself
// uses such a value it clamps it with Clamp16 or Clamp32.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

using Num = int64_t;

inline Num Clamp16(Num v) {
  return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}
inline Num Clamp32(Num v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v;
}

// The drop file a call was started from, set by start-up from the format it
// recognised. The numbers are the ones --dump-call shows and the kit has
// always used; they never change.
enum class DropFileType : int {
  kLocal = 0,  // none: LOCAL on the command line
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallInfoBbs = 4,
  kChainTxt = 5,
  kDorInfoDef = 6,
  kSfDoorsDat = 7,
  kUserInfoDat = 8,
  kGtUserBbs = 9,
  kTriBbsSys = 10,
  kDoor32Sys = 11,
};

struct CallState {
  // Core fields.
  std::string dropFilePath;
  DropFileType dropFileType = DropFileType::kLocal;
  std::string bbsName;
  std::string sysopFirstName, sysopLastName, sysopName;
  std::string userName, firstName, lastName;
  std::string connectBaud, lockedBaud;
  bool localMode = false;
  Num comPort = 0;
  Num irqNumber = 0;
  Num nodeNumber = 0;
  Num securityLevel = 0;
  Num minutesLeftAtStart = 0;
  Num sysopTimeAdjust = 0;
  Num doorStartMinute = 0;
  // The monotonic time (Clock::MonotonicMs) at which the clock minute the
  // door started in began: the door's minutes are counted from it on the
  // monotonic clock, so they turn with the clock's minutes and a step of the
  // wall clock (daylight saving, NTP) neither gives nor takes time.
  int64_t doorStartMinuteMs = 0;
  Num minutesInDoor = 0;
  Num minutesLeft = 0;
  Num logonMinute = 0;
  std::string logonTime;
  Num minutesUsed = 0;
  std::string lastCallDate;
  Num timesOn = 0;
  Num uploadCount = 0, downloadCount = 0;
  bool screenDisplay = false;
  bool printerOn = false, pageBell = false, callerAlarm = false;
  std::string sysopFlag;
  bool errorCorrected = false;
  bool ansiDetected = false;
  bool colorGraphics = false;
  std::string doorTitle, doorShortName, doorVersion;

  // Carried fields, kept for the writers.
  std::string password;
  std::string callerCity;
  std::string homePhone, dataPhone;
  std::string birthDate, expirationDate;
  std::string callerAlias;
  std::string expertMode;
  std::string defaultProtocol;
  std::string graphicsText;
  std::string comPortText;
  std::string baudText, baudLineText;
  std::string parityText;
  Num dataBits = 0;
  std::string secondsLeftText;
  std::string conferencesJoined, conferenceNumber;
  std::string lastScanDate, lastCallTime, eventTime;
  std::string mainDirectory, genDirectory;
  std::string doorSysopName, dorinfoSysopFirst, dorinfoSysopLast;
  std::string systemName;
  std::string recordLockingText, ngAnsiText, ansiFlagText;
  std::string userComment;
  std::string nodeChatFlag, pcboardExtra80;
  Num userRecord = 0;
  Num pageLength = 0, defaultColor = 0, maxDailyFiles = 0, timeCredits = 0, doorsOpened = 0,
      messagesLeft = 0, timeLimitMinutes = 0, usedTodayMinutes = 0;
  Num downloadBytesAllowed = 0, dailyDownloadLimitK = 0, dailyDownloadK = 0,
      filesDownloadedToday = 0, uploadK = 0, downloadK = 0, logonSeconds = 0;
  std::string pcboardDatPath, usersFilePath;

  // The text drop file as its reader took it (line 1 first, stripped of
  // blanks where the format strips them), kept from reading to writing: the
  // writer starts from it, so the lines the kit does not interpret go back as
  // the BBS wrote them. Only formats that are written back keep it; for
  // USERINFO.DAT it is the DOOR.SYS beside it.
  std::vector<std::string> dropLines;

  // Raw binary records of the PCBoard formats, kept from reading to writing.
  std::string pcboardSysRecord;  // 128 bytes
  std::string usersSysRecord;    // 258 bytes

  // The caller's character set as the sysop set it (VANTREL_CHARSET):
  // "cp437", "utf8" or "auto".
  std::string charset = "cp437";

  // DOOR32.SYS: how the BBS handed over the line.
  Num door32CommType = 0;
  Num door32Handle = -1;
  std::string door32BbsName;
};

// A call from PCBoard (PCBOARD.SYS, or USERS.SYS beside it): the sysop flag
// is shown and changed only there.
inline bool IsPcboardCall(const CallState& call) {
  return call.dropFileType == DropFileType::kPcboardSys ||
         call.dropFileType == DropFileType::kUsersSys;
}

}  // namespace vantrel
