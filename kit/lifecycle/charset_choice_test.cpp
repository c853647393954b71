#include "kit/lifecycle/charset_choice.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kit/lifecycle/door_start.h"
#include "kit/platform/charset_line.h"
#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using testing::FakeKit;

TEST(CharsetSettingTest, ReadsTheSysopsWord) {
  struct Case {
    const char* value;
    CharsetSetting setting;
    bool understood;
  } cases[] = {
      {"", CharsetSetting::kCp437, true},           {"cp437", CharsetSetting::kCp437, true},
      {" UTF8 ", CharsetSetting::kUtf8, true},      {"utf-8", CharsetSetting::kUtf8, true},
      {"Auto", CharsetSetting::kAuto, true},        {"latin1", CharsetSetting::kCp437, false},
      {"utf8 auto", CharsetSetting::kCp437, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CharsetSettingRead read = ParseCharsetSetting(c.value);
    EXPECT_EQ(read.setting, c.setting);
    EXPECT_EQ(read.understood, c.understood);
  }
}

TEST(CharsetSettingTest, TheCallRecordNamesTheSetting) {
  for (auto [value, name] :
       {std::pair{"", "cp437"}, {"UTF-8", "utf8"}, {"auto", "auto"}, {"ebcdic", "cp437"}}) {
    SCOPED_TRACE(value);
    FakeKit f;
    f.system.env["VANTREL_CHARSET"] = value;
    ASSERT_EQ(LoadCall(f.kit, "LOCAL").outcome, CallLoad::kOk);
    EXPECT_EQ(f.kit.call.charset, name);
  }
}

// A kit whose line is the charset layer over the scripted line, as main
// builds it.
struct CharsetKit {
  explicit CharsetKit(const char* setting) {
    kit.call = f.kit.call;
    kit.display = f.kit.display;
    kit.call.charset = setting;
    kit.call.ansiDetected = false;
  }
  FakeKit f;
  CharsetLine line{f.line};
  Kit kit{Platform{f.clock, line, f.keyboard, f.screen, f.renderer, f.system}};
};

TEST(CharsetSettingTest, UseCharsetSettingSetsTheLine) {
  for (auto [setting, charset] :
       {std::pair{"cp437", Charset::kCp437}, {"utf8", Charset::kUtf8}, {"auto", Charset::kCp437}}) {
    SCOPED_TRACE(setting);
    CharsetKit k(setting);
    k.line.UseCharset(charset == Charset::kUtf8 ? Charset::kCp437 : Charset::kUtf8);
    UseCharsetSetting(k.kit);
    EXPECT_EQ(k.line.charset(), charset);
  }
}

constexpr char kAnsiProbe[] = " \x1b[6n";
constexpr char kCharsetProbe[] = "\x1b[6n\r\xC3\xA9\x1b[6n";

TEST(ProbeCharsetTest, TheTerminalsAnswerDecides) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> answers;  // after the ANSI probe's own
    Charset charset;
    std::string erase;  // sent after the probe
    bool waitsFullTime;
  } cases[] = {
      {"UTF-8: one column",
       {{"\x1b[3;11R", 0.2}, {"\x1b[3;2R", 0.3}},
       Charset::kUtf8,
       "\r \x1b[3;11H",
       false},
      {"code page 437: two columns",
       {{"\x1b[3;11R", 0.2}, {"\x1b[3;3R", 0.3}},
       Charset::kCp437,
       "\r  \x1b[3;11H",
       false},
      {"answers in pieces, keys between",
       {{"x\x1b[3;1", 0.2}, {"1R", 0.4}, {"y\x1b[3", 0.5}, {";2Rz", 0.6}},
       Charset::kUtf8,
       "\r \x1b[3;11H",
       false},
      {"the character not shown",
       {{"\x1b[3;11R\x1b[3;1R", 0.2}},
       Charset::kCp437,
       "\r\x1b[3;11H",
       false},
      {"second answer on another row",
       {{"\x1b[3;11R\x1b[4;2R", 0.2}},
       Charset::kCp437,
       "\r  \x1b[3;11H",
       false},
      {"only the first answer", {{"\x1b[3;11R", 0.2}}, Charset::kCp437, "\r  \x1b[3;11H", true},
      {"no answer", {}, Charset::kCp437, "\r  \r", true},
      {"second answer after the deadline",
       {{"\x1b[3;11R", 0.2}, {"\x1b[3;2R", 2.5}},
       Charset::kCp437,
       "\r  \x1b[3;11H",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharsetKit k("auto");
    k.f.line.Type("\x1b[3;10R", 0.1);
    for (const auto& [bytes, at] : c.answers) k.f.line.Type(bytes, at);
    int64_t before = k.f.clock.MonotonicMs();
    DetectAnsi(k.kit);
    int64_t took = k.f.clock.MonotonicMs() - before;
    EXPECT_TRUE(k.kit.call.ansiDetected);
    EXPECT_EQ(k.line.charset(), c.charset);
    EXPECT_EQ(k.f.line.Sent(), std::string(kAnsiProbe) + kCharsetProbe + c.erase);
    // Never longer than the ANSI probe alone may take.
    if (c.waitsFullTime)
      EXPECT_EQ(took, 1978);
    else
      EXPECT_LT(took, 1000);
    EXPECT_FALSE(k.line.Waiting());  // no answer is left as typed input
  }
}

TEST(ProbeCharsetTest, OnlyAutoAsksAndOnlyAnAnsiTerminal) {
  struct Case {
    const char* name;
    const char* setting;
    bool answersAnsi;
    Charset charset;
  } cases[] = {
      {"cp437", "cp437", true, Charset::kCp437},
      {"utf8 is set when the line opens, not asked", "utf8", true, Charset::kCp437},
      {"auto, no ANSI", "auto", false, Charset::kCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharsetKit k(c.setting);
    if (c.answersAnsi) {
      k.f.line.Type("\x1b[3;10R", 0.1);
      k.f.line.Type("\x1b[3;11R\x1b[3;2R", 0.2);  // would mean UTF-8, were it asked
    }
    DetectAnsi(k.kit);
    EXPECT_EQ(k.f.line.Sent(), kAnsiProbe);
    EXPECT_EQ(k.line.charset(), c.charset);
  }
  CharsetKit local("auto");
  local.kit.call.localMode = true;
  DetectAnsi(local.kit);
  EXPECT_EQ(local.f.line.Sent(), "");
}

}  // namespace
}  // namespace vantrel
