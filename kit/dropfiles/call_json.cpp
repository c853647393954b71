#include "kit/dropfiles/call_json.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vantrel {
namespace {

// Code page 437 bytes 128 to 255 as Unicode code points (the lower half is ASCII).
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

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
      AppendUtf8(out, c < 0x80 ? c : kCp437High[c - 0x80]);
    }
  }
  out += '"';
}

struct JsonField {
  constexpr JsonField(const char* n, std::string CallState::*f) : name(n), text(f) {}
  constexpr JsonField(const char* n, Num CallState::*f) : name(n), number(f) {}
  constexpr JsonField(const char* n, int CallState::*f) : name(n), flag(f) {}
  const char* name;
  std::string CallState::*text = nullptr;
  Num CallState::*number = nullptr;
  int CallState::*flag = nullptr;
};

#define F(field) JsonField(#field, &CallState::field)
// Every field in the order of the call record, less the raw PCBoard records
// (pcboardSysRecord, usersSysRecord): they hold the caller's password.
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
    F(localMode),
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
    F(screenDisplay),
    F(printerOn),
    F(pageBell),
    F(callerAlarm),
    F(sysopFlag),
    F(errorCorrected),
    F(ansiDetected),
    F(colorGraphics),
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
    F(sfdoorsLine16),
    F(callinfoLine10),
    F(callinfoLine11),
    F(callinfoLine18),
    F(callinfoLine24),
    F(callinfoLine27),
    F(callinfoLine28),
    F(callinfoLine32),
    F(callinfoLine33),
    F(callinfoLine34),
    F(callinfoLine36),
    F(callinfoLine16),
    F(dorinfoLine13),
    F(sfdoorsLine9),
    F(sfdoorsLine17),
    F(sfdoorsLine18),
    F(sfdoorsLine19),
    F(sfdoorsLine20),
    F(sfdoorsLine22),
    F(sfdoorsLine23),
    F(sfdoorsLine8),
    F(sfdoorsLine25),
    F(tribbsLine15),
    F(pcboardDatPath),
    F(usersFilePath),
    F(door32CommType),
    F(door32Handle),
    F(door32BbsName),
};
#undef F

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
    else
      out += std::to_string(call.*f.flag);
  }
  out += "\n}";
  return out;
}

}  // namespace vantrel
