#include "kit/dropfiles/call_json.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The text of one key's value as it stands in the JSON, up to its comma.
std::string ValueOf(const std::string& json, const std::string& key) {
  std::string head = "\"" + key + "\": ";
  size_t at = json.find(head);
  if (at == std::string::npos) return "<missing>";
  at += head.size();
  size_t end = json.find('\n', at);
  std::string value = json.substr(at, end - at);
  if (!value.empty() && value.back() == ',') value.pop_back();
  return value;
}

// True when `s` is well-formed UTF-8 without control characters.
bool CleanUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : -1;
    if (extra < 0 || i + extra >= s.size()) return false;
    if (c < 0x20 && c != '\n') return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += 1 + extra;
  }
  return true;
}

TEST(CallStateJson, NumbersAndTexts) {
  CallState call;
  call.dropFilePath = "/BBS/DOOR.SYS";
  call.dropFileType = DropFileType::kDoorSys;
  call.nodeNumber = 32768;
  call.ansiDetected = true;
  call.door32BbsName = "Last";
  std::string json = CallStateJson(call);
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.back(), '}');
  EXPECT_EQ(json.find("{\n  \"dropFilePath\": \"/BBS/DOOR.SYS\",\n"), 0u);
  EXPECT_EQ(ValueOf(json, "dropFileType"), "3");
  EXPECT_EQ(ValueOf(json, "nodeNumber"), "32768");
  EXPECT_EQ(ValueOf(json, "ansiDetected"), "-1");
  EXPECT_EQ(ValueOf(json, "door32Handle"), "-1");
  EXPECT_EQ(ValueOf(json, "userName"), "\"\"");
  EXPECT_NE(json.find("\n  \"door32BbsName\": \"Last\"\n}"), std::string::npos);
}

TEST(CallStateJson, SecretsStayOut) {
  CallState call;
  call.password = "HUNTER2";
  call.pcboardSysRecord = std::string(60, ' ') + "PCBSECRET";
  call.usersSysRecord = "USERSSECRET";
  std::string json = CallStateJson(call);
  EXPECT_EQ(ValueOf(json, "password"), "\"***\"");
  EXPECT_EQ(json.find("HUNTER2"), std::string::npos);
  EXPECT_EQ(json.find("SECRET"), std::string::npos);
  EXPECT_EQ(ValueOf(json, "pcboardSysRecord"), "<missing>");
  EXPECT_EQ(ValueOf(json, "usersSysRecord"), "<missing>");
  call.password.clear();
  EXPECT_EQ(ValueOf(CallStateJson(call), "password"), "\"***\"");
}

TEST(CallStateJson, CodePage437AndEscapes) {
  const struct {
    const char* name;
    std::string text;
    std::string json;
  } kCases[] = {
      {"plain", "JOHN DOE", "\"JOHN DOE\""},
      {"accents", "Caf\x82 M\x81ller", "\"Caf\xC3\xA9 M\xC3\xBCller\""},
      {"box drawing", "\xC9\xCD\xBB\xB0\xDB",
       "\"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x96\x91\xE2\x96\x88\""},
      {"greek and the last byte", "\xE0\xE1\xFF", "\"\xCE\xB1\xC3\x9F\xC2\xA0\""},
      {"quote and backslash", "C:\\BBS \"1\"", "\"C:\\\\BBS \\\"1\\\"\""},
      {"control characters and DEL", std::string("a\x01\x1B\n\r\x7F", 6) + std::string(1, '\0'),
       "\"a\\u0001\\u001b\\u000a\\u000d\\u007f\\u0000\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CallState call;
    call.userName = c.text;
    EXPECT_EQ(ValueOf(CallStateJson(call), "userName"), c.json);
  }

  CallState every;
  for (int b = 0; b < 256; ++b) every.userComment += static_cast<char>(b);
  EXPECT_TRUE(CleanUtf8(CallStateJson(every)));
}

// Sysops' scripts read the flags as the dump has always shown them: the drop
// files' -1 for yes, 1 for localMode, and errorCorrected as each format's
// reader stored it.
TEST(CallStateJson, FlagsAsTheDumpHasAlwaysShownThem) {
  CallState off;
  for (const char* flag : {"localMode", "screenDisplay", "printerOn", "pageBell", "callerAlarm",
                           "errorCorrected", "ansiDetected", "colorGraphics"}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(ValueOf(CallStateJson(off), flag), "0");
  }

  CallState on;
  on.localMode = on.screenDisplay = on.printerOn = on.pageBell = on.callerAlarm = true;
  on.ansiDetected = on.colorGraphics = true;
  std::string json = CallStateJson(on);
  EXPECT_EQ(ValueOf(json, "localMode"), "1");
  for (const char* flag :
       {"screenDisplay", "printerOn", "pageBell", "callerAlarm", "ansiDetected", "colorGraphics"}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(ValueOf(json, flag), "-1");
  }

  const struct {
    DropFileType type;
    const char* shown;
  } kErrorCorrected[] = {
      {DropFileType::kPcboardSys, "1"}, {DropFileType::kUsersSys, "1"},
      {DropFileType::kDoorSys, "1"},    {DropFileType::kUserInfoDat, "1"},
      {DropFileType::kSfDoorsDat, "1"}, {DropFileType::kCallInfoBbs, "-1"},
      {DropFileType::kTriBbsSys, "-1"},
  };
  for (const auto& c : kErrorCorrected) {
    SCOPED_TRACE(static_cast<int>(c.type));
    CallState call;
    call.dropFileType = c.type;
    call.errorCorrected = true;
    EXPECT_EQ(ValueOf(CallStateJson(call), "errorCorrected"), c.shown);
    call.errorCorrected = false;
    EXPECT_EQ(ValueOf(CallStateJson(call), "errorCorrected"), "0");
  }
}

// The drop file's own lines are shown by the names they have always had,
// for the format they belong to only.
TEST(CallStateJson, CarriedLinesByTheirOldNames) {
  CallState call;
  for (int n = 1; n <= 36; ++n) call.dropLines.push_back("L" + std::to_string(n));
  call.dropLines[16 - 1] = " 77 ";
  call.dropLines[8 - 1] = "";

  const struct {
    DropFileType type;
    const char* key;
    const char* shown;
  } kCases[] = {
      {DropFileType::kCallInfoBbs, "callinfoLine10", "\"L10\""},
      {DropFileType::kCallInfoBbs, "callinfoLine16", "77"},
      {DropFileType::kCallInfoBbs, "sfdoorsLine17", "\"\""},
      {DropFileType::kCallInfoBbs, "dorinfoLine13", "\"\""},
      {DropFileType::kSfDoorsDat, "sfdoorsLine17", "\"L17\""},
      {DropFileType::kSfDoorsDat, "sfdoorsLine16", "77"},
      {DropFileType::kSfDoorsDat, "sfdoorsLine8", "0"},
      {DropFileType::kSfDoorsDat, "dorinfoLine13", "\"L33\""},
      {DropFileType::kSfDoorsDat, "callinfoLine16", "0"},
      {DropFileType::kDorInfoDef, "dorinfoLine13", "\"L13\""},
      {DropFileType::kTriBbsSys, "tribbsLine15", "\"L15\""},
      {DropFileType::kDoorSys, "callinfoLine10", "\"\""},
      {DropFileType::kDoorSys, "tribbsLine15", "\"\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    call.dropFileType = c.type;
    EXPECT_EQ(ValueOf(CallStateJson(call), c.key), c.shown);
  }
  EXPECT_EQ(ValueOf(CallStateJson(call), "dropLines"), "<missing>");
}

}  // namespace
}  // namespace vantrel
