#include "kit/platform/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/support/file_fault_testing.h"

namespace vantrel::testing {
namespace {

std::string NameOfPath(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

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
    EXPECT_EQ(AppendLine(dir_.Path("VANTREL.ERR"), log), EFBIG);
  }
  EXPECT_EQ(dir_.Read("VANTREL.ERR"), log);
  EXPECT_EQ(AppendLine(dir_.Path("VANTREL.ERR"), log), 0);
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
           AppendLine(dir_.Path("VANTREL.ERR"), "line\r\n") == EACCES;
  });
  if (result < 0) GTEST_SKIP() << "cannot run a check as an ordinary user here";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"QUILLOR.BUL"});
  EXPECT_EQ(dir_.Read("QUILLOR.BUL"), "scores\r\n");
}

TEST_F(FileFaultsTest, ALockHeldElsewhereIsBusyUntilReleased) {
  auto otherNode = std::make_unique<FileLock>(dir_.Path("QUILLOR.LCK"));
  ASSERT_EQ(otherNode->TryLock(), 0);
  FileLock waiting(dir_.Path("QUILLOR.LCK"));
  EXPECT_EQ(waiting.TryLock(), EWOULDBLOCK);
  otherNode.reset();
  EXPECT_EQ(waiting.TryLock(), 0);
  EXPECT_EQ(waiting.TryLock(), 0) << "held already";
}

}  // namespace
}  // namespace vantrel::testing

namespace vantrel::testing {
namespace {

// Names that are not regular files, made in the scratch folder: device nodes
// (root only), a FIFO, a socket, a folder.
class StrangeFilesTest : public ::testing::Test {
 protected:
  // Makes `name` as `kind`; false when this machine does not allow it.
  bool Make(const std::string& name, const std::string& kind) {
    std::string path = dir_.Path(name);
    if (kind == "null") return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (kind == "zero") return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (kind == "fifo") return ::mkfifo(path.c_str(), 0666) == 0;
    if (kind == "folder") return ::mkdir(path.c_str(), 0755) == 0;
    if (kind == "socket") {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr = {};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      return made;
    }
    return false;
  }
  mode_t Type(const std::string& name) const {
    struct stat st;
    return ::lstat(dir_.Path(name).c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
  }

  ScratchFolder dir_;
};

TEST_F(StrangeFilesTest, ReadsNeverWaitAndNeverSwell) {
  struct Case {
    const char* kind;
    int err;  // what ReadFile gives with a 1000-byte limit
  } cases[] = {
      {"null", 0},      // the sysop's "no file": empty
      {"zero", ENXIO},  // endless
      {"fifo", ENXIO},  // would wait for a writer
      {"socket", ENXIO}, {"folder", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    if (!Make(c.kind, c.kind)) {
      std::printf("skipped: cannot make a %s here (not root?)\n", c.kind);
      continue;
    }
    std::string text = "old";
    EXPECT_EQ(ReadFile(dir_.Path(c.kind), 1000, &text), c.err);
    EXPECT_EQ(text, "") << "nothing half-read is kept";
  }
  std::string text;
  dir_.Write("quest1.dat", std::string(1000, 'q'));
  EXPECT_EQ(ReadFile(dir_.Path("quest1.dat"), 1000, &text), 0);
  EXPECT_EQ(text.size(), 1000u);
  EXPECT_EQ(ReadFile(dir_.Path("quest1.dat"), 999, &text), EOVERFLOW) << "one byte over the limit";
  EXPECT_EQ(ReadFile(dir_.Path("nothing.dat"), 1000, &text), ENOENT);
}

// Sizes around the read's steps (its small buffer, a page, more than one
// read): every byte comes back, in order.
TEST_F(FileFaultsTest, AFileIsReadWholeAtEverySize) {
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{511}, size_t{4096}, size_t{4097}, size_t{200001}}) {
    SCOPED_TRACE(size);
    std::string want(size, '\0');
    for (size_t i = 0; i < size; ++i) want[i] = static_cast<char>('a' + i * 7 % 26);
    dir_.Write("quest1.dat", want);
    std::string text = "old";
    EXPECT_EQ(ReadFile(dir_.Path("quest1.dat"), 1 << 20, &text), 0);
    EXPECT_TRUE(text == want) << "read " << text.size() << " bytes";
  }
}

TEST_F(StrangeFilesTest, OnlyRegularFilesAreReplacedAndTheNullDeviceDiscards) {
  struct Case {
    const char* kind;
    int err;  // what ReplaceFile and AppendLine give
  } cases[] = {
      {"null", 0}, {"zero", ENXIO}, {"fifo", ENXIO}, {"socket", ENXIO}, {"folder", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::string name = std::string(c.kind) + ".BLT";
    if (!Make(name, c.kind)) {
      std::printf("skipped: cannot make a %s here (not root?)\n", c.kind);
      continue;
    }
    mode_t type = Type(name);
    EXPECT_EQ(ReplaceFile(dir_.Path(name), "bulletin\r\n"), c.err);
    EXPECT_EQ(AppendLine(dir_.Path(name), "line\r\n"), c.err);
    EXPECT_EQ(Type(name), type) << "still what it was";
  }
  for (const std::string& name : dir_.Names())
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " left beside the file";
}

TEST_F(StrangeFilesTest, ASymlinkIsFollowedAndItsTargetReplaced) {
  ASSERT_EQ(::mkdir(dir_.Path("bbs").c_str(), 0755), 0);
  dir_.Write("bbs/DOOR.SYS", "as the BBS wrote it\r\n");
  ASSERT_EQ(::symlink("bbs/DOOR.SYS", dir_.Path("DOOR.SYS").c_str()), 0);
  ASSERT_EQ(::symlink("NEW.BLT", dir_.Path("bbs/LINK.BLT").c_str()), 0);  // dangling
  ASSERT_EQ(::symlink("bbs/LINK.BLT", dir_.Path("CHAIN.BLT").c_str()), 0);

  EXPECT_EQ(ReplaceFile(dir_.Path("DOOR.SYS"), "minutes used\r\n"), 0);
  EXPECT_EQ(Type("DOOR.SYS"), S_IFLNK) << "the link stays a link";
  EXPECT_EQ(dir_.Read("bbs/DOOR.SYS"), "minutes used\r\n");

  EXPECT_EQ(ReplaceFile(dir_.Path("CHAIN.BLT"), "bulletin\r\n"), 0);
  EXPECT_EQ(Type("CHAIN.BLT"), S_IFLNK);
  EXPECT_EQ(dir_.Read("bbs/NEW.BLT"), "bulletin\r\n") << "a dangling link's target is made";

  ASSERT_EQ(::symlink("LOOP.BLT", dir_.Path("LOOP.BLT").c_str()), 0);
  EXPECT_EQ(ReplaceFile(dir_.Path("LOOP.BLT"), "x"), ELOOP);
}

TEST_F(StrangeFilesTest, TheReplacementKeepsOwnerGroupAndMode) {
  dir_.Write("DOOR.SYS", "old\r\n");
  ASSERT_EQ(::chmod(dir_.Path("DOOR.SYS").c_str(), 0664), 0);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir_.Path("DOOR.SYS").c_str(), 12345, 23456), 0);
  }
  ASSERT_EQ(ReplaceFile(dir_.Path("DOOR.SYS"), "new\r\n"), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir_.Path("DOOR.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  if (!root) GTEST_SKIP() << "owner and group: only root can give a file to another user";
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
}

// DOS rewrote a file in place; a folder the door may not write still lets it
// give the BBS its minutes back.
TEST_F(StrangeFilesTest, AWritableFileInAnUnwritableFolderIsRewrittenInPlace) {
  dir_.Write("DOOR.SYS", std::string(300, 'o'));
  ASSERT_EQ(::chmod(dir_.Path("DOOR.SYS").c_str(), 0666), 0);
  struct stat before;
  ASSERT_EQ(::stat(dir_.Path("DOOR.SYS").c_str(), &before), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  int result = AsOrdinaryUser([&] { return ReplaceFile(dir_.Path("DOOR.SYS"), "short\r\n") == 0; });
  if (result < 0) GTEST_SKIP() << "cannot run a check as an ordinary user here";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dir_.Read("DOOR.SYS"), "short\r\n") << "written and cut to its length";
  struct stat after;
  ASSERT_EQ(::stat(dir_.Path("DOOR.SYS").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"DOOR.SYS"});
}

pid_t DeadPid() {
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  return gone;
}

// Only what a killed writer of this door could have left goes: a file a
// sysop named like a temporary (a date in it, a symlink of the shape, a
// second link to a file of his) stays. The write removes them, or a caller
// beforehand (the call's start, for the drop file).
TEST_F(StrangeFilesTest, OnlyAKilledWritersOwnLeftoversGo) {
  struct Way {
    const char* name;
    std::function<int(const std::string&)> run;
    bool removes;
  };
  const Way ways[] = {
      {"ReplaceFile", [](const std::string& p) { return ReplaceFile(p, "new\r\n"); }, true},
      {"RemoveLeftovers",
       [](const std::string& p) {
         RemoveLeftovers(p);
         return 0;
       },
       true},
      {"ReplaceFile after the caller removed them",
       [](const std::string& p) {
         return ReplaceFile(p, "new\r\n", {}, Leftovers::kRemovedBefore);
       },
       false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ScratchFolder dir;
    const pid_t dead = DeadPid();
    const std::string leftover = NameOfPath(TempName(dir.Path("DOOR.SYS"), dead, 0x12ab));
    const std::string alive = NameOfPath(TempName(dir.Path("DOOR.SYS"), ::getppid(), 1));
    const std::string asLink = NameOfPath(TempName(dir.Path("DOOR.SYS"), dead, 2));
    const std::string secondLink = NameOfPath(TempName(dir.Path("DOOR.SYS"), dead, 3));
    const std::string othersFile = NameOfPath(TempName(dir.Path("DOOR.SYS"), dead, 4));
    const std::string dated = "DOOR.SYS." + std::to_string(dead) + ".12.tmp";
    dir.Write("DOOR.SYS", "old\r\n");
    for (const std::string& name : {leftover, alive, othersFile, dated, std::string("notes.txt"),
                                    std::string("DOOR.SYS.2024.12.tmp"),
                                    NameOfPath(TempName(dir.Path("OTHER.SYS"), dead, 5))})
      dir.Write(name, "half");
    ASSERT_EQ(::symlink("notes.txt", dir.Path(asLink).c_str()), 0);
    ASSERT_EQ(::link(dir.Path("notes.txt").c_str(), dir.Path(secondLink).c_str()), 0);
    bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(dir.Path(othersFile).c_str(), 12345, 12345), 0);
    }
    std::vector<std::string> kept = dir.Names();
    if (way.removes) {
      kept.erase(std::find(kept.begin(), kept.end(), leftover));
      if (!root) kept.erase(std::find(kept.begin(), kept.end(), othersFile));
    }

    ASSERT_EQ(way.run(dir.Path("DOOR.SYS")), 0);
    EXPECT_EQ(dir.Names(), kept) << "only the dead writer's own copy of this file goes";
    EXPECT_EQ(dir.Read("notes.txt"), "half");
  }
}

TEST_F(StrangeFilesTest, AnotherUsersLockFileIsLockedReadOnly) {
  FileLock root(dir_.Path("QUILLOR.LCK"));
  ASSERT_EQ(root.TryLock(), 0);
  ASSERT_EQ(::chmod(dir_.Path("QUILLOR.LCK").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  // The ordinary user cannot write the file nor create one in the folder.
  int result = AsOrdinaryUser([&] {
    FileLock other(dir_.Path("QUILLOR.LCK"));
    FileLock missing(dir_.Path("OTHER.LCK"));
    return other.TryLock() == EWOULDBLOCK && missing.TryLock() == EACCES;
  });
  if (result < 0) GTEST_SKIP() << "cannot run a check as an ordinary user here";
  EXPECT_EQ(result, 1) << "busy while root holds it, not refused";
}

}  // namespace
}  // namespace vantrel::testing

namespace vantrel::testing {
namespace {

// Runs `check` in a child process in which the system call `nr` fails with
// `err`, or with `err` 0 kills the process (a seccomp filter); the child's
// exit code, or minus the signal that ended it; -1000 when no filter can be
// set up here.
int WithSyscall(
    int nr, int err, const std::function<bool()>& check,
    const std::function<bool()>& before = [] { return true; }) {
  pid_t pid = ::fork();
  if (pid < 0) return -1000;
  if (pid == 0) {
    if (!before()) ::_exit(3);
    uint32_t action =
        err ? SECCOMP_RET_ERRNO | static_cast<uint32_t>(err) : SECCOMP_RET_KILL_PROCESS;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog = {static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
      ::_exit(2);
    ::_exit(check() ? 1 : 0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1000;
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  int code = WEXITSTATUS(status);
  return code == 2 || code == 3 ? -1000 : code;
}

class TemporaryFilesTest : public ::testing::Test {
 protected:
  ScratchFolder dir_;
};

// Without /proc a kernel before 6.10 lets no unprivileged process link an
// unnamed file: both ways of linking fail, and a named file is written.
TEST_F(TemporaryFilesTest, WhereTheUnnamedFileCannotBeLinkedANamedOneIsWritten) {
  dir_.Write("DOOR.SYS", "old\r\n");
  int result = WithSyscall(SYS_linkat, ENOENT, [&] {
    return ReplaceFile(dir_.Path("DOOR.SYS"), "new\r\n") == 0 &&
           ReplaceFile(dir_.Path("QUILLOR.BLT"), "made\r\n") == 0;
  });
  if (result == -1000) GTEST_SKIP() << "no seccomp filter can be set here";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dir_.Read("DOOR.SYS"), "new\r\n");
  EXPECT_EQ(dir_.Read("QUILLOR.BLT"), "made\r\n");
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"DOOR.SYS", "QUILLOR.BLT"}))
      << "no temporary left";
}

TEST_F(TemporaryFilesTest, TemporaryNamesStayWithinTheLimitAndNameTheirWriter) {
  struct Case {
    std::string name;
  } cases[] = {{"DOOR.SYS"},
               {std::string(200, 'd')},
               {std::string(NAME_MAX, 'd')},
               {std::string(NAME_MAX - 4, 'e') + ".SYS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    for (pid_t writer : {pid_t{1}, pid_t{4194304}, pid_t{2147483647}}) {
      std::string tmp = NameOfPath(TempName(dir_.Path(c.name), writer, 0xffffffffu));
      EXPECT_LE(tmp.size(), size_t{NAME_MAX});
      EXPECT_EQ(tmp[0], '.') << "hidden";
      EXPECT_EQ(TempNameWriter(tmp, c.name), writer);
    }
  }
  EXPECT_EQ(NameOfPath(TempName("node1/DOOR.SYS", 4242, 0x0a1b2c3d)),
            ".DOOR.SYS.vantrel-4242-0a1b2c3d.tmp");
  EXPECT_EQ(TempName("DOOR.SYS", 7, 1), ".DOOR.SYS.vantrel-7-00000001.tmp");
}

TEST_F(TemporaryFilesTest, NamesOfAnotherShapeAreNoTemporaries) {
  const char* names[] = {
      "QUILLOR.BUL.2024.12.tmp",                     // a sysop's dated copy
      "DOOR.SYS.4242.123456.tmp",                    // shaped as this door's temporaries once were
      ".DOOR.SYS.vantrel-4242-0a1b2c3d.bak",         // another ending
      ".DOOR.SYS.vantrel--0a1b2c3d.tmp",             // no writer
      ".DOOR.SYS.vantrel-42x2-0a1b2c3d.tmp",         // not a number
      ".DOOR.SYS.vantrel-4242-0a1b2c3.tmp",          // seven digits
      ".DOOR.SYS.vantrel-4242-0A1B2C3D.tmp",         // upper case: not what the door writes
      ".DOOR.SYS.vantrel-12345678901-0a1b2c3d.tmp",  // more than a process id holds
      ".OTHER.SYS.vantrel-4242-0a1b2c3d.tmp",        // another file's
      "DOOR.SYS.vantrel-4242-0a1b2c3d.tmp",          // no dot in front
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TempNameWriter(name, "DOOR.SYS"), 0);
  }
  EXPECT_EQ(TempNameWriter(".DOOR.SYS.vantrel-4242-0a1b2c3d.tmp", "DOOR.SYS"), 4242);
}

TEST_F(TemporaryFilesTest, AFileWithTheLongestNameIsReplaced) {
  const std::string name = std::string(NAME_MAX - 4, 'd') + ".SYS";
  dir_.Write(name, "old\r\n");
  ASSERT_EQ(dir_.Read(name), "old\r\n");
  EXPECT_EQ(ReplaceFile(dir_.Path(name), "new\r\n"), 0);
  EXPECT_EQ(dir_.Read(name), "new\r\n");
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{name});
}

// The door killed between writing a shorter text over a file and cutting it
// to length (the folder closed, so the file is rewritten in place): the file
// holds the new text, then a DOS end-of-file mark up to the old length.
TEST_F(TemporaryFilesTest, AKillBeforeTheCutLeavesTheNewTextAndAnEndMark) {
  const std::string old = "line one of the old file\r\nline two of the old file\r\n";
  const std::string shorter = "new\r\n";
  dir_.Write("QUILLOR.BUL", old);
  ASSERT_EQ(::chmod(dir_.Path("QUILLOR.BUL").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  int result = WithSyscall(
      SYS_ftruncate, 0, [&] { return ReplaceFile(dir_.Path("QUILLOR.BUL"), shorter) == 0; },
      [] {
        return ::geteuid() != 0 ||
               (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
      });
  if (result == -1000) GTEST_SKIP() << "no seccomp filter or ordinary user here";
  EXPECT_EQ(result, -SIGSYS) << "killed at the cut";
  std::string left = dir_.Read("QUILLOR.BUL");
  EXPECT_EQ(left.size(), old.size());
  EXPECT_EQ(left.substr(0, shorter.size() + 1), shorter + "\x1a");
  EXPECT_EQ(left.find_first_not_of('\n', shorter.size() + 1), std::string::npos)
      << "nothing of the old tail";

  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  dir_.Write("QUILLOR.BUL", old);
  ASSERT_EQ(::chmod(dir_.Path("QUILLOR.BUL").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  result = AsOrdinaryUser([&] { return ReplaceFile(dir_.Path("QUILLOR.BUL"), shorter) == 0; });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dir_.Read("QUILLOR.BUL"), shorter) << "the cut takes the mark off";
}

// Any user who may read the log may lock it; the append never waits for that.
TEST_F(TemporaryFilesTest, AnAppendDoesNotWaitForALockOnTheLog) {
  const std::string line = "Vantrel: ERROR #  53  in Line 0  ON 12-20-2026 AT 14:05:00\r\n";
  dir_.Write("VANTREL.ERR", line);
  int reader = ::open(dir_.Path("VANTREL.ERR").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_EX), 0);
  EXPECT_EQ(AppendLine(dir_.Path("VANTREL.ERR"), line), 0);
  ::close(reader);
  EXPECT_EQ(dir_.Read("VANTREL.ERR"), line + line);
}

// Run as root in a folder of an ordinary user, the door has that user's
// rights for every write: what the user planted there cannot reach root's
// files, and the user's own links still work.
class RootRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only a door run as root takes another user's rights";
    ASSERT_EQ(::chown(door_.Path().c_str(), kUser, kUser), 0);
    ASSERT_EQ(::mkdir(door_.Path("own").c_str(), 0755), 0);
    ASSERT_EQ(::chown(door_.Path("own").c_str(), kUser, kUser), 0);
    roots_.Write("shadow", "root's own\n");
    ASSERT_EQ(::chmod(roots_.Path("shadow").c_str(), 0644), 0);
  }
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(::symlink(target.c_str(), door_.Path(name).c_str()), 0);
    ASSERT_EQ(::lchown(door_.Path(name).c_str(), kUser, kUser), 0);
  }
  static constexpr uid_t kUser = 65534;
  ScratchFolder door_;   // the BBS user's
  ScratchFolder roots_;  // root's
};

TEST_F(RootRightsTest, WhatTheUserPlantedCannotReachRootsFiles) {
  Link(roots_.Path("shadow"), "DOOR.SYS");
  Link(roots_.Path("shadow"), "VANTREL.ERR");
  Link(roots_.Path("made.conf"), "QUILLOR.LCK");  // dangling
  Link(roots_.Path("made.conf"), "QUILLORG.BLT");
  door_.Write("QUILLOR.BUL", "scores\r\n");
  ASSERT_EQ(::chown(door_.Path("QUILLOR.BUL").c_str(), kUser, kUser), 0);
  struct Case {
    const char* name;
    std::function<int()> write;
  } cases[] = {
      {"drop file linked to root's file", [&] { return ReplaceFile(door_.Path("DOOR.SYS"), "x"); }},
      {"error log linked to root's file",
       [&] { return AppendLine(door_.Path("VANTREL.ERR"), "x\r\n"); }},
      {"dangling lock file link", [&] { return FileLock(door_.Path("QUILLOR.LCK")).TryLock(); }},
      {"dangling bulletin link", [&] { return ReplaceFile(door_.Path("QUILLORG.BLT"), "x"); }},
      {"bulletin path naming root's file",
       [&] { return ReplaceFile(roots_.Path("shadow"), "x", door_.Path("QUILLOR.BUL")); }},
      {"bulletin path naming a new file in root's folder",
       [&] { return ReplaceFile(roots_.Path("made.conf"), "x", door_.Path("QUILLOR.BUL")); }},
      {"removal through the score file's line",
       [&] { return RemoveFile(roots_.Path("shadow"), door_.Path("QUILLOR.BUL")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write(), EACCES);
    EXPECT_EQ(roots_.Names(), std::vector<std::string>{"shadow"});
    EXPECT_EQ(roots_.Read("shadow"), "root's own\n");
  }
  EXPECT_NE(FileErrorText(EACCES).find("runs as root"), std::string::npos);
  // Root's rights are back after each.
  EXPECT_EQ(ReplaceFile(roots_.Path("shadow"), "root wrote\n"), 0);
  EXPECT_EQ(roots_.Read("shadow"), "root wrote\n");
}

TEST_F(RootRightsTest, TheUsersOwnLinksAndFilesStillWork) {
  door_.Write("own/DOOR.SYS", "old\r\n");
  ASSERT_EQ(::chown(door_.Path("own/DOOR.SYS").c_str(), kUser, kUser), 0);
  Link("own/DOOR.SYS", "DOOR.SYS");
  Link("own/NEW.BLT", "QUILLOR.BLT");  // dangling, into the user's folder
  EXPECT_EQ(ReplaceFile(door_.Path("DOOR.SYS"), "new\r\n"), 0);
  EXPECT_EQ(door_.Read("own/DOOR.SYS"), "new\r\n");
  EXPECT_EQ(ReplaceFile(door_.Path("QUILLOR.BLT"), "bulletin\r\n"), 0);
  EXPECT_EQ(AppendLine(door_.Path("VANTREL.ERR"), "line\r\n"), 0);
  FileLock lock(door_.Path("QUILLOR.LCK"));
  EXPECT_EQ(lock.TryLock(), 0);
  for (const char* name : {"own/DOOR.SYS", "own/NEW.BLT", "VANTREL.ERR", "QUILLOR.LCK"}) {
    SCOPED_TRACE(name);
    struct stat st;
    ASSERT_EQ(::stat(door_.Path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser) << "made with the user's rights";
  }
}

}  // namespace
}  // namespace vantrel::testing
