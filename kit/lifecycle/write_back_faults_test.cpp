// The drop file's write-back at the end of a call when it cannot be written:
// the BBS finds its file as it was, whole, and the error trap logs why.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/dropfiles/door_sys.h"
#include "kit/lifecycle/run_call.h"
#include "tests/support/fakes.h"
#include "tests/support/file_fault_testing.h"

namespace vantrel::testing {
namespace {

std::string DoorSysText() {
  std::string text;
  const char* lines[] = {"COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Jane Doe"};
  for (const char* l : lines) text += std::string(l) + "\r\n";
  for (int n = 11; n <= 52; ++n) text += (n == 19 ? "60" : "") + std::string("\r\n");
  return text;
}

// A call read from DOOR.SYS in a scratch folder that is also the current
// directory (where the error trap appends its log).
class WriteBackFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("DOOR.SYS", DoorSysText());
    fake_.kit.call.dropFilePath = dir_.Path("DOOR.SYS");
    fake_.kit.call.dropFileType = DropFileType::kDoorSys;  // as start-up sets it
    ASSERT_FALSE(ReadDoorSys(fake_.kit.call, DropContext{fake_.clock.Now()}));
    fake_.kit.call.minutesLeft = 42;
    saved_ = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(::fchdir(saved_), 0);
    ::close(saved_);
  }
  // Ends the call; true when it ended as every call does.
  bool EndTheCall() {
    return RunCall(fake_.kit, [](Kit& kit) { DoorExit(kit, FarewellMode::kSkip); }) == 0;
  }

  ScratchFolder dir_;
  FakeKit fake_;
  int saved_ = -1;
};

TEST_F(WriteBackFaultsTest, AFullDiskKeepsTheOldDropFileAndLogsDiskFull) {
  {
    FileSizeLimit limit(100);  // room for the log line, not for DOOR.SYS
    EXPECT_TRUE(EndTheCall());
  }
  EXPECT_EQ(dir_.Read("DOOR.SYS"), DoorSysText());
  EXPECT_EQ(dir_.Read("VANTREL.ERR").substr(0, 27), "Vantrel: ERROR #  61  in Li");
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"DOOR.SYS", "VANTREL.ERR"}));
}

TEST_F(WriteBackFaultsTest, AReadOnlyDropFileStaysAsItWasAndLogsPermissionDenied) {
  ASSERT_EQ(::chmod(dir_.Path("DOOR.SYS").c_str(), 0444), 0);
  EXPECT_TRUE(EndTheCall());
  EXPECT_EQ(dir_.Read("DOOR.SYS"), DoorSysText());
  EXPECT_EQ(dir_.Read("VANTREL.ERR").substr(0, 27), "Vantrel: ERROR #  70  in Li");
}

TEST_F(WriteBackFaultsTest, TheWriteBackItselfGoesThrough) {
  EXPECT_TRUE(EndTheCall());
  EXPECT_EQ(SplitLines(dir_.Read("DOOR.SYS"))[18], "42");
  EXPECT_FALSE(FileExists(dir_.Path("VANTREL.ERR")));
}

}  // namespace
}  // namespace vantrel::testing
