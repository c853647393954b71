#include "kit/dropfiles/call_json.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "kit/dropfiles/drop_rules.h"
#include "kit/platform/cp437.h"

namespace vantrel {
namespace {

// A JSON string of a code page 437 text: UTF-8, with quotes, backslashes and
// control characters (and DEL) escaped.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += Cp437ToUtf8(std::string_view(&ch, 1));
    }
  }
  out += '"';
}

// A line the kit passes on without interpreting it (kept in dropLines),
// shown under the name the dump has always given it when the call was read
// from that format.
struct CarriedLine {
  DropFileType type = DropFileType::kLocal;
  int line = 0;  // 0: none
};

struct JsonField {
  constexpr JsonField(const char* n, std::string CallState::*f) : name(n), text(f) {}
  constexpr JsonField(const char* n, Num CallState::*f) : name(n), number(f) {}
  constexpr JsonField(const char* n, bool CallState::*f, int yes) : name(n), flag(f), yes(yes) {}
  constexpr JsonField(const char* n, DropFileType CallState::*f) : name(n), type(f) {}
  constexpr JsonField(const char* n, bool isNumber, CarriedLine a, CarriedLine b = {})
      : name(n), carried{a, b}, carriedNumber(isNumber) {}
  const char* name;
  std::string CallState::*text = nullptr;
  Num CallState::*number = nullptr;
  bool CallState::*flag = nullptr;
  int yes = 0;  // how the dump shows a flag that is on; kYesAsRead: see FlagShown
  DropFileType CallState::*type = nullptr;
  CarriedLine carried[2] = {};
  bool carriedNumber = false;
};

// The dump shows errorCorrected as its readers stored it before the record
// held flags as bool, and sysops' scripts read it so: -1 from CALLINFO.BBS
// and TRIBBS.SYS, 1 from the other formats.
constexpr int kYesAsRead = 0;

int FlagShown(const CallState& call, const JsonField& f) {
  if (!(call.*f.flag)) return 0;
  if (f.yes != kYesAsRead) return f.yes;
  return call.dropFileType == DropFileType::kCallInfoBbs ||
                 call.dropFileType == DropFileType::kTriBbsSys
             ? -1
             : 1;
}

#define F(field) JsonField(#field, &CallState::field)
#define FLAG(field, yes) JsonField(#field, &CallState::field, yes)
#define TEXT_LINE(name, format, line) JsonField(#name, false, {DropFileType::format, line})
#define NUMBER_LINE(name, format, line) JsonField(#name, true, {DropFileType::format, line})
// Every field in the order of the call record, less the raw PCBoard records
// (pcboardSysRecord, usersSysRecord): they hold the caller's password. The
// file's own lines are shown by the names they had as fields of the record
// (callinfoLine10 and so on), which sysops' scripts read.
constexpr JsonField kFields[] = {
    F(dropFilePath),
    F(dropFileType),
    F(bbsName),
    F(sysopFirstName),
    F(sysopLastName),
    F(sysopName),
    F(userName),
    F(firstName),
    F(lastName),
    F(connectBaud),
    F(lockedBaud),
    FLAG(localMode, 1),
    F(comPort),
    F(irqNumber),
    F(nodeNumber),
    F(securityLevel),
    F(minutesLeftAtStart),
    F(sysopTimeAdjust),
    F(doorStartMinute),
    F(minutesInDoor),
    F(minutesLeft),
    F(logonMinute),
    F(logonTime),
    F(minutesUsed),
    F(lastCallDate),
    F(timesOn),
    F(uploadCount),
    F(downloadCount),
    FLAG(screenDisplay, -1),
    FLAG(printerOn, -1),
    FLAG(pageBell, -1),
    FLAG(callerAlarm, -1),
    F(sysopFlag),
    FLAG(errorCorrected, kYesAsRead),
    FLAG(ansiDetected, -1),
    FLAG(colorGraphics, -1),
    F(doorTitle),
    F(doorShortName),
    F(doorVersion),
    F(password),
    F(callerCity),
    F(homePhone),
    F(dataPhone),
    F(birthDate),
    F(expirationDate),
    F(callerAlias),
    F(expertMode),
    F(defaultProtocol),
    F(graphicsText),
    F(comPortText),
    F(baudText),
    F(baudLineText),
    F(parityText),
    F(dataBits),
    F(secondsLeftText),
    F(conferencesJoined),
    F(conferenceNumber),
    F(lastScanDate),
    F(lastCallTime),
    F(eventTime),
    F(mainDirectory),
    F(genDirectory),
    F(doorSysopName),
    F(dorinfoSysopFirst),
    F(dorinfoSysopLast),
    F(systemName),
    F(recordLockingText),
    F(ngAnsiText),
    F(ansiFlagText),
    F(userComment),
    F(nodeChatFlag),
    F(pcboardExtra80),
    F(userRecord),
    F(pageLength),
    F(defaultColor),
    F(maxDailyFiles),
    F(timeCredits),
    F(doorsOpened),
    F(messagesLeft),
    F(timeLimitMinutes),
    F(usedTodayMinutes),
    F(downloadBytesAllowed),
    F(dailyDownloadLimitK),
    F(dailyDownloadK),
    F(filesDownloadedToday),
    F(uploadK),
    F(downloadK),
    F(logonSeconds),
    NUMBER_LINE(sfdoorsLine16, kSfDoorsDat, 16),
    TEXT_LINE(callinfoLine10, kCallInfoBbs, 10),
    TEXT_LINE(callinfoLine11, kCallInfoBbs, 11),
    TEXT_LINE(callinfoLine18, kCallInfoBbs, 18),
    TEXT_LINE(callinfoLine24, kCallInfoBbs, 24),
    TEXT_LINE(callinfoLine27, kCallInfoBbs, 27),
    TEXT_LINE(callinfoLine28, kCallInfoBbs, 28),
    TEXT_LINE(callinfoLine32, kCallInfoBbs, 32),
    TEXT_LINE(callinfoLine33, kCallInfoBbs, 33),
    TEXT_LINE(callinfoLine34, kCallInfoBbs, 34),
    TEXT_LINE(callinfoLine36, kCallInfoBbs, 36),
    NUMBER_LINE(callinfoLine16, kCallInfoBbs, 16),
    // SFDOORS.DAT's last line carries what DORINFOx.DEF's does.
    JsonField("dorinfoLine13", false, {DropFileType::kDorInfoDef, 13},
              {DropFileType::kSfDoorsDat, 33}),
    TEXT_LINE(sfdoorsLine9, kSfDoorsDat, 9),
    TEXT_LINE(sfdoorsLine17, kSfDoorsDat, 17),
    TEXT_LINE(sfdoorsLine18, kSfDoorsDat, 18),
    TEXT_LINE(sfdoorsLine19, kSfDoorsDat, 19),
    TEXT_LINE(sfdoorsLine20, kSfDoorsDat, 20),
    TEXT_LINE(sfdoorsLine22, kSfDoorsDat, 22),
    TEXT_LINE(sfdoorsLine23, kSfDoorsDat, 23),
    NUMBER_LINE(sfdoorsLine8, kSfDoorsDat, 8),
    NUMBER_LINE(sfdoorsLine25, kSfDoorsDat, 25),
    TEXT_LINE(tribbsLine15, kTriBbsSys, 15),
    F(pcboardDatPath),
    F(usersFilePath),
    F(charset),
    F(door32CommType),
    F(door32Handle),
    F(door32BbsName),
};
#undef F
#undef FLAG
#undef TEXT_LINE
#undef NUMBER_LINE

// The carried line's text, or its number, from the format the call was read
// from; empty (0) for a call from any other.
void AppendCarried(std::string& out, const CallState& call, const JsonField& f) {
  std::string text;
  for (const CarriedLine& c : f.carried)
    if (c.line > 0 && c.type == call.dropFileType && c.line <= std::ssize(call.dropLines))
      text = call.dropLines[c.line - 1];
  if (!f.carriedNumber) {
    AppendJsonString(out, text);
    return;
  }
  Num number = 0;
  ParseNumber(text, &number);
  out += std::to_string(number);
}

}  // namespace

std::string CallStateJson(const CallState& call) {
  std::string out = "{";
  const char* separator = "\n  ";
  for (const JsonField& f : kFields) {
    out += separator;
    separator = ",\n  ";
    AppendJsonString(out, f.name);
    out += ": ";
    if (f.text == &CallState::password)
      AppendJsonString(out, "***");
    else if (f.text)
      AppendJsonString(out, call.*f.text);
    else if (f.number)
      out += std::to_string(call.*f.number);
    else if (f.flag)
      out += std::to_string(FlagShown(call, f));
    else if (f.type)
      out += std::to_string(static_cast<int>(call.*f.type));
    else
      AppendCarried(out, call, f);
  }
  out += "\n}";
  return out;
}

}  // namespace vantrel
