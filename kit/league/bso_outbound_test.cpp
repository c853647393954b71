#include "kit/league/bso_outbound.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/fakes.h"
#include "tests/support/file_fault_testing.h"

namespace vantrel::testing {
namespace {

TEST(BsoOutboundTest, NamesByZoneNetNodeAndPoint) {
  struct Case {
    const char* name;
    FtnAddress address;
    const char* flow;
  };
  const Case cases[] = {
      {"default zone", {2, 5020, 999, 0}, "/ftn/out/139c03e7.flo"},
      {"other zone", {21, 1, 100, 0}, "/ftn/out.015/00010064.flo"},
      {"zone above 4095", {4096, 1, 1, 0}, "/ftn/out.1000/00010001.flo"},
      {"point", {2, 5020, 999, 1}, "/ftn/out/139c03e7.pnt/00000001.flo"},
      {"point in another zone", {3, 633, 0, 42}, "/ftn/out.003/02790000.pnt/0000002a.flo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BsoNode node = BsoNodeOf("/ftn/out/", 2, c.address);
    EXPECT_EQ(node.FlowFile(), c.flow);
    std::string busy = c.flow;
    EXPECT_EQ(node.BusyFlag(), busy.replace(busy.size() - 3, 3, "bsy"));
  }
}

TEST(BsoOutboundTest, AttachAddsOneDeleteLineAndKeepsTheMailersOwn) {
  ScratchFolder dir;
  BsoNode node = BsoNodeOf(dir.Path("out"), 2, {2, 1, 1, 3});
  ASSERT_EQ(BsoMakeFolders(node), 0);
  ASSERT_EQ(ReplaceFile(node.FlowFile(), "~/var/sent.pkt\n#/var/mail.pkt"), 0);
  EXPECT_EQ(BsoAttach(node, "/x/league-a-1.qlp"), 0);
  EXPECT_EQ(BsoAttach(node, "/x/league-a-1.qlp"), 0);
  std::string flow;
  ASSERT_EQ(ReadFile(node.FlowFile(), kSmallFileLimit, &flow), 0);
  EXPECT_EQ(flow, "~/var/sent.pkt\n#/var/mail.pkt\n^/x/league-a-1.qlp\n");
}

TEST(BsoOutboundTest, BusyFlagIsRespectedAndRemoved) {
  ScratchFolder dir;
  FakeClock clock;
  std::string flag = dir.Path("00010001.bsy");
  {
    BsoBusy mine(flag);
    ASSERT_EQ(mine.Take(clock, 0), 0);
    EXPECT_TRUE(FileExists(flag));
    BsoBusy other(flag);
    int64_t before = clock.MonotonicMs();
    EXPECT_EQ(other.Take(clock, 1000), EBUSY);
    EXPECT_GE(clock.MonotonicMs() - before, 1000);
  }
  EXPECT_FALSE(FileExists(flag));
  // A flag of a process killed on the spot is cleared; a live one's stays,
  // and so does one that names no process.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  dir.Write("00010001.bsy", std::to_string(child) + "\n");
  {
    BsoBusy mine(flag);
    EXPECT_EQ(mine.Take(clock, 0), 0);
  }
  dir.Write("00010001.bsy", std::to_string(::getppid()) + "\n");
  {
    BsoBusy mine(flag);
    EXPECT_EQ(mine.Take(clock, 0), EBUSY);
  }
  dir.Write("00010001.bsy", "binkd\n");
  {
    BsoBusy mine(flag);
    EXPECT_EQ(mine.Take(clock, 0), EBUSY);
  }
  EXPECT_TRUE(FileExists(flag));
}

}  // namespace
}  // namespace vantrel::testing
