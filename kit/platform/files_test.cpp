#include "kit/platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "kit/platform/file_fault_testing.h"

namespace vantrel::testing {
namespace {

class FileFaultsTest : public ::testing::Test {
 protected:
  ScratchFolder dir_;
};

TEST_F(FileFaultsTest, AReplacementThatDoesNotFitLeavesTheOldFileWhole) {
  const std::string old = "old line\r\n";
  const std::string fits(900, 'n');
  const std::string tooBig(5000, 'x');
  dir_.Write("DOOR.SYS", old);
  {
    FileSizeLimit limit(1000);
    EXPECT_EQ(ReplaceFile(dir_.Path("DOOR.SYS"), tooBig), EFBIG);
    EXPECT_EQ(dir_.Read("DOOR.SYS"), old);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"DOOR.SYS"}) << "the part written is removed";
    EXPECT_EQ(ReplaceFile(dir_.Path("DOOR.SYS"), fits), 0);
  }
  EXPECT_EQ(dir_.Read("DOOR.SYS"), fits);
}

TEST_F(FileFaultsTest, AnAppendThatDoesNotFitLeavesNoHalfLine) {
  const std::string log = "Vantrel: ERROR #  53  in Line 0  ON 12-20-2026 AT 14:05:00\r\n";
  dir_.Write("VANTREL.ERR", log);
  {
    FileSizeLimit limit(log.size() + 20);
    EXPECT_EQ(AppendLocked(dir_.Path("VANTREL.ERR"), log), EFBIG);
  }
  EXPECT_EQ(dir_.Read("VANTREL.ERR"), log);
  EXPECT_EQ(AppendLocked(dir_.Path("VANTREL.ERR"), log), 0);
  EXPECT_EQ(dir_.Read("VANTREL.ERR"), log + log);
}

// DOS kept a read-only file from being opened for writing; a rename over it
// would replace it all the same, so a read-only file is refused first.
TEST_F(FileFaultsTest, AReadOnlyFileIsNotReplaced) {
  dir_.Write("DOOR.SYS", "as the BBS wrote it\r\n");
  ASSERT_EQ(::chmod(dir_.Path("DOOR.SYS").c_str(), 0444), 0);
  EXPECT_EQ(ReplaceFile(dir_.Path("DOOR.SYS"), "new\r\n"), EACCES);
  EXPECT_EQ(dir_.Read("DOOR.SYS"), "as the BBS wrote it\r\n");
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"DOOR.SYS"});

  ASSERT_EQ(::chmod(dir_.Path("DOOR.SYS").c_str(), 0640), 0);
  EXPECT_EQ(ReplaceFile(dir_.Path("DOOR.SYS"), "new\r\n"), 0);
  EXPECT_EQ(dir_.Read("DOOR.SYS"), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(dir_.Path("DOOR.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permissions stay";
}

TEST_F(FileFaultsTest, AnUnwritableFolderGetsNoFile) {
  dir_.Write("QUILLOR.BUL", "scores\r\n");
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  int result = AsOrdinaryUser([&] {
    return ReplaceFile(dir_.Path("QUILLOR.BLT"), "bulletin") == EACCES &&
           ReplaceFile(dir_.Path("QUILLOR.BUL"), "new") == EACCES &&
           AppendLocked(dir_.Path("VANTREL.ERR"), "line\r\n") == EACCES;
  });
  if (result < 0) GTEST_SKIP() << "cannot run a check as an ordinary user here";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"QUILLOR.BUL"});
  EXPECT_EQ(dir_.Read("QUILLOR.BUL"), "scores\r\n");
}

TEST_F(FileFaultsTest, ALockHeldElsewhereIsWaitedForABoundedTime) {
  FileLock otherNode(dir_.Path("QUILLOR.LCK"), 0);
  ASSERT_TRUE(otherNode.Held());
  FileLock waited(dir_.Path("QUILLOR.LCK"), 50);
  EXPECT_FALSE(waited.Held());
  EXPECT_EQ(waited.Error(), ETIMEDOUT);
}

}  // namespace
}  // namespace vantrel::testing
