#include "game/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace quillory {
namespace {

int NoDump(const std::string&) {
  return 0;
}

// The tool options print through streams of their own over the C library's
// stdout and stderr: what they print arrives whole and in order with what
// was written there directly.
TEST(ToolOptionsTest, PrintOnStandardOutputInOrderWithItsOwnWrites) {
  struct Case {
    const char* option;
    std::string begins;
  } cases[] = {
      {"--version", "QUILLORY"},
      {"--help", "Usage: quillory CONFIG [/IRQ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(HandleToolOptions({c.option}, NoDump), 0);
    std::string alone = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(alone.substr(0, c.begins.size()), c.begins);
    EXPECT_EQ(alone.back(), '\n');

    ::testing::internal::CaptureStdout();
    std::fputs("before\n", stdout);
    EXPECT_EQ(HandleToolOptions({c.option}, NoDump), 0);
    std::fputs("after\n", stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "before\n" + alone + "after\n");
  }
}

TEST(ToolOptionsTest, AnUnknownOptionIsToldOnStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(HandleToolOptions({"--frobnicate"}, NoDump), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quillory: unknown option --frobnicate (see quillory --help)\n");
}

// Standard output on a device that takes nothing (the full device, made in
// a folder of the test's own): the option fails rather than report success.
TEST(ToolOptionsDeathTest, OutputThatCannotBeWrittenFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  char pattern[] = "/tmp/quillory-tools-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string full = std::string(pattern) + "/full";
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  EXPECT_EXIT(
      {
        if (!std::freopen(full.c_str(), "w", stdout)) ::_exit(3);
        ::_exit(HandleToolOptions({"--help"}, NoDump).value_or(4));
      },
      ::testing::ExitedWithCode(1), "cannot write to standard output");
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace quillory
