#include "kit/platform/fd_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/support/pty_testing.h"

namespace vantrel {
namespace {

using testing::PtyPair;
using testing::ReadSome;

FdLineOptions Setting(const std::string& value, int64_t stallMs = kSendStallLimitMs) {
  FdLineOptions o;
  o.lineSetting = value;
  o.sendStallLimitMs = stallMs;
  o.stopRequested = [] { return false; };
  return o;
}

std::string ReadAll(FdLine& line) {
  std::string got;
  while (line.Waiting()) got.push_back(static_cast<char>(line.Read()));
  return got;
}

// Reads from the line until `want` bytes came or 5 seconds passed.
std::string ReceiveSome(FdLine& line, size_t want) {
  std::string got;
  int64_t end = testing::SteadyMs() + 5000;
  while (got.size() < want && testing::SteadyMs() < end) {
    if (!line.Waiting()) {
      std::vector<pollfd> fds;
      line.AddPollFds(fds, true);
      poll(fds.data(), fds.size(), 100);
      continue;
    }
    got.push_back(static_cast<char>(line.Read()));
  }
  return got;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class PtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    ASSERT_EQ(tcgetattr(pty.slave, &found), 0);
    std::string error;
    ASSERT_TRUE(line.Open(1, 0, &error)) << error;
  }
  PtyPair pty;
  termios found{};
  FdLine line{Setting(pty.slavePath)};
};

TEST_F(PtyLineTest, CarriesBytesBothWaysUntouched) {
  termios now;
  ASSERT_EQ(tcgetattr(pty.slave, &now), 0);
  EXPECT_FALSE(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
  EXPECT_FALSE(now.c_iflag & (ICRNL | IXON));
  EXPECT_FALSE(now.c_oflag & OPOST);
  EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&found));

  // CR stays CR, Ctrl-C is a byte, and nothing is echoed back to the caller.
  pty.Type("ab\r\n\x03\xb0");
  EXPECT_EQ(ReceiveSome(line, 6), "ab\r\n\x03\xb0");
  EXPECT_TRUE(line.Send("x\ny\xff"));
  EXPECT_EQ(ReadSome(pty.master, 4), "x\ny\xff");
  EXPECT_FALSE(line.CarrierLost());
  EXPECT_FALSE(line.Reinitialise());  // a pseudo-terminal is no serial port
}

TEST_F(PtyLineTest, HangUpLosesTheCarrierForGood) {
  pty.CloseMaster();
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.Send("anyone there?"));
  EXPECT_TRUE(line.HangUpSeen());
  EXPECT_TRUE(line.CarrierLost());
  line.Close();
  EXPECT_FALSE(line.CarrierLost());  // a closed line has no carrier to lose
  EXPECT_TRUE(line.Send("x"));       // and sends nothing
}

// A terminal's write that succeeds spares the next send its poll: the
// hang-up must then come from the write itself.
TEST_F(PtyLineTest, HangUpInARunOfSendsEndsTheRun) {
  ASSERT_TRUE(line.Send("first"));
  EXPECT_EQ(ReadSome(pty.master, 5), "first");
  ASSERT_TRUE(line.Send("second"));
  pty.CloseMaster();
  EXPECT_FALSE(line.Send("third"));
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.Send("fourth"));
}

TEST_F(PtyLineTest, CloseRestoresTheModesItFound) {
  line.Close();
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameModes(after, found));
  EXPECT_FALSE(line.IsOpen());
}

TEST(FdLineTest, RawModeOfASerialPortKeepsSpeedAndTakesCarrierFromDcd) {
  termios found{};
  found.c_iflag = ICRNL | IXON | BRKINT;
  found.c_oflag = OPOST | ONLCR;
  found.c_cflag = CS7 | PARENB | CLOCAL | HUPCL | CSTOPB | CREAD;
  found.c_lflag = ECHO | ICANON | ISIG;
  cfsetispeed(&found, B38400);
  cfsetospeed(&found, B38400);
  termios serial = RawLineTermios(found, true);
  EXPECT_EQ(serial.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(serial.c_cflag & (PARENB | CLOCAL | HUPCL));
  EXPECT_TRUE(serial.c_cflag & CRTSCTS);
  EXPECT_TRUE(serial.c_cflag & CSTOPB);
  EXPECT_EQ(cfgetospeed(&serial), static_cast<speed_t>(B38400));
  EXPECT_EQ(cfgetispeed(&serial), static_cast<speed_t>(B38400));
  EXPECT_FALSE(serial.c_iflag & (ICRNL | IXON | BRKINT));
  EXPECT_FALSE(serial.c_oflag & OPOST);
  EXPECT_FALSE(serial.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_EQ(serial.c_cc[VMIN], 1);

  termios pty = RawLineTermios(found, false);
  EXPECT_FALSE(pty.c_cflag & CRTSCTS);
  EXPECT_TRUE(pty.c_cflag & CLOCAL);  // a pseudo-terminal has no DCD to follow
}

TEST(FdLineTest, OpenNamesWhatIsWrong) {
  struct Case {
    const char* setting;
    int port;
    const char* inMessage;
  } cases[] = {
      {"", 5, "COM5 has no serial device here; set VANTREL_LINE to name the line"},
      {"/dev/no-such-line", 1, "/dev/no-such-line: No such file or directory"},
      {"/dev/null", 1, "/dev/null is not a terminal device"},
      {"fd:987", 1, "descriptor 987, which is not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    FdLine line(Setting(c.setting));
    std::string error;
    EXPECT_FALSE(line.Open(c.port, 0, &error));
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
    EXPECT_FALSE(line.IsOpen());
  }
}

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    flagsBefore = fcntl(sv[0], F_GETFL);
  }
  void TearDown() override {
    for (int fd : sv)
      if (fd >= 0) close(fd);
  }
  void OpenLine(const char* mode, int64_t stallMs = kSendStallLimitMs) {
    line = std::make_unique<FdLine>(Setting(mode + std::to_string(sv[0]), stallMs));
    std::string error;
    ASSERT_TRUE(line->Open(1, 0, &error)) << error;
  }
  void PeerSends(const std::string& bytes) {
    ASSERT_EQ(write(sv[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void PeerHangsUp() {
    close(sv[1]);
    sv[1] = -1;
  }
  int sv[2] = {-1, -1};
  int flagsBefore = 0;
  std::unique_ptr<FdLine> line;
};

TEST_F(SocketLineTest, RawSocketIsByteTransparent) {
  OpenLine("fd:");
  PeerSends("\xff\xfb\x01\r\n");
  EXPECT_EQ(ReadAll(*line), "\xff\xfb\x01\r\n");
  EXPECT_TRUE(line->Send("\xff ok"));
  EXPECT_EQ(ReadSome(sv[1], 4), "\xff ok");
  EXPECT_FALSE(line->Reinitialise());
  line->Close();
  EXPECT_EQ(fcntl(sv[0], F_GETFL), flagsBefore);
}

TEST_F(SocketLineTest, PeerCloseLosesTheCarrier) {
  OpenLine("fd:");
  EXPECT_FALSE(line->CarrierLost());
  PeerHangsUp();
  EXPECT_TRUE(line->CarrierLost());
  EXPECT_FALSE(line->Send("gone"));
}

TEST_F(SocketLineTest, FlushDiscardsWhatArrived) {
  OpenLine("fd:");
  PeerSends("abc");
  ASSERT_TRUE(line->Waiting());
  PeerSends("def");
  line->Flush();
  EXPECT_FALSE(line->Waiting());
  EXPECT_EQ(line->Read(), 0);
  PeerSends("g");
  EXPECT_EQ(ReadAll(*line), "g");
}

TEST_F(SocketLineTest, TelnetModeOffersEchoAndHidesTheProtocol) {
  OpenLine("telnet-fd:");
  EXPECT_EQ(ReadSome(sv[1], 6), "\xff\xfb\x01\xff\xfb\x03");
  // DO ECHO, "y", CR LF, an escaped 255, a terminal-type answer, "z", CR.
  static const char kIn[] = "\xff\xfd\x01y\r\n\xff\xff\xff\xfa\x18\0VT100\xff\xf0z\r";
  PeerSends(std::string(kIn, sizeof kIn - 1));
  EXPECT_EQ(ReadAll(*line), "y\r\xffz\r");
  EXPECT_TRUE(line->Send("\xff!"));
  EXPECT_EQ(ReadSome(sv[1], 3), "\xff\xff!");
  // A command cut by a flush does not leak its second half into the input.
  PeerSends("\xff");
  line->Flush();
  PeerSends("\xfb\x01z");
  EXPECT_EQ(ReadAll(*line), "z");
}

TEST_F(SocketLineTest, TelnetServerAnswersRequestsAndAreYouThere) {
  OpenLine("telnet-fd:");
  EXPECT_EQ(ReadSome(sv[1], 6), "\xff\xfb\x01\xff\xfb\x03");
  // DO TERMINAL-TYPE, WILL NAWS, AYT, the offer taken (nothing to answer), "k".
  PeerSends("\xff\xfd\x18\xff\xfb\x1f\xff\xf6\xff\xfd\x01\xff\xfd\x03k");
  EXPECT_EQ(ReadAll(*line), "k");
  EXPECT_TRUE(line->Send("ok"));
  EXPECT_EQ(ReadSome(sv[1], 9),
            "\xff\xfc\x18\xff\xfe\x1f\a"
            "ok");
}

TEST_F(SocketLineTest, TelnetAnswersWaitForTheEndOfAStalledSend) {
  // Requests that arrive while the door's output waits are answered after
  // it, so no answer lands inside a doubled 255 of the door's.
  OpenLine("telnet-fd:");
  ASSERT_EQ(ReadSome(sv[1], 6), "\xff\xfb\x01\xff\xfb\x03");
  std::string output(2 << 20, 'o');
  for (size_t i = 0; i < output.size(); i += 4093) output[i] = '\xff';
  std::string requests, answers;
  for (int i = 0; i < 500; ++i) {
    requests += "\xff\xfd\x18";
    answers += "\xff\xfc\x18";
  }
  const std::string wanted = TelnetFilter::Encode(output) + answers;
  std::string got;
  std::thread peer([&] {
    PeerSends(requests);
    got = ReadSome(sv[1], wanted.size(), 20000);
  });
  bool sent = line->Send(output);
  // Requests the send did not meet (a slow machine) are read and answered
  // now, after the output as the others were.
  EXPECT_EQ(ReadAll(*line), "");
  if (!sent) shutdown(sv[0], SHUT_RDWR);
  peer.join();
  EXPECT_TRUE(sent);
  EXPECT_TRUE(got == wanted) << got.size() << " bytes of " << wanted.size();
}

TEST_F(SocketLineTest, ASocketTheBbsHandsOverGetsNoNegotiationOfTheDoor) {
  for (bool telnet : {true, false}) {
    SCOPED_TRACE(telnet ? "telnet" : "plain bytes");
    FdLine handed(Setting("", kSendStallLimitMs));
    handed.UseInheritedDescriptor(sv[0], telnet);
    std::string error;
    ASSERT_TRUE(handed.Open(1, 0, &error)) << error;
    ASSERT_TRUE(handed.Send("\xff!"));
    // Nothing before the door's own output; a 255 doubled only in telnet mode.
    EXPECT_EQ(ReadSome(sv[1], telnet ? 3 : 2), telnet ? "\xff\xff!" : "\xff!");
    PeerSends("\xff\xfd\x01y");
    EXPECT_EQ(ReadAll(handed), telnet ? "y" : "\xff\xfd\x01y");
    handed.Close();
  }
}

TEST_F(SocketLineTest, StalledPeerEndsTheSendAndNothingMoreIsWritten) {
  OpenLine("fd:", 100);
  EXPECT_FALSE(line->Send(std::string(8 << 20, 'x')));
  EXPECT_TRUE(line->CarrierLost());
  // Take what reached the peer; a dead line then gets nothing more.
  fcntl(sv[1], F_SETFL, O_NONBLOCK);
  char buf[65536];
  while (read(sv[1], buf, sizeof buf) > 0) {
  }
  EXPECT_FALSE(line->Send("more"));
  EXPECT_LT(read(sv[1], buf, sizeof buf), 0);
  EXPECT_EQ(errno, EAGAIN);
}

TEST_F(SocketLineTest, InputKeepsArrivingWhileASendWaits) {
  // The peer writes a lot before it reads anything: only a line that
  // receives while its own output waits gets out of this.
  OpenLine("fd:");
  const std::string input(512 << 10, 'i'), output(2 << 20, 'o');
  std::string echoed;
  std::thread peer([&] {
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(sv[1], input.data() + done, input.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
    echoed = ReadSome(sv[1], output.size(), 20000);
  });
  bool sent = line->Send(output);
  if (!sent) shutdown(sv[0], SHUT_RDWR);  // frees the peer's write
  peer.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(echoed.size(), output.size());
  EXPECT_EQ(ReceiveSome(*line, input.size()), input);
}

// The door's standard input and output as two pipes; the test holds the
// other ends.
class PipeLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    inFlags = fcntl(in[0], F_GETFL);
    outFlags = fcntl(out[1], F_GETFL);
    LineChoice choice;
    choice.kind = LineChoice::Kind::kStdio;
    choice.readFd = in[0];
    choice.writeFd = out[1];
    line = std::make_unique<FdLine>(Setting(""));
    line->UseLine(choice);
    std::string error;
    ASSERT_TRUE(line->Open(1, 0, &error)) << error;
  }
  void TearDown() override {
    line.reset();
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) close(fd);
  }
  static void CloseEnd(int& fd) {
    close(fd);
    fd = -1;
  }
  bool FlagsAsFound() const {
    return fcntl(in[0], F_GETFL) == inFlags && fcntl(out[1], F_GETFL) == outFlags;
  }
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  int inFlags = 0, outFlags = 0;
  std::unique_ptr<FdLine> line;
};

TEST_F(PipeLineTest, ServeAsStandardInputAndOutput) {
  EXPECT_TRUE(fcntl(in[0], F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(fcntl(out[1], F_GETFL) & O_NONBLOCK);
  ASSERT_EQ(write(in[1], "hi", 2), 2);
  EXPECT_EQ(ReadAll(*line), "hi");
  EXPECT_TRUE(line->Send("yo"));
  EXPECT_EQ(ReadSome(out[0], 2), "yo");
  line->Close();
  EXPECT_TRUE(FlagsAsFound());
}

TEST_F(PipeLineTest, ReaderOfStandardOutputGoneLosesTheCarrier) {
  // The write fails with EPIPE; SIGPIPE is ignored, so the door lives on.
  CloseEnd(out[0]);
  EXPECT_FALSE(line->Send("bye"));
  EXPECT_TRUE(line->CarrierLost());
}

TEST_F(PipeLineTest, ClosedStandardInputLosesTheCarrier) {
  EXPECT_FALSE(line->CarrierLost());
  CloseEnd(in[1]);
  EXPECT_TRUE(line->CarrierLost());
}

TEST_F(PipeLineTest, DestructorPutsBackTheDescriptorFlags) {
  line.reset();
  EXPECT_TRUE(FlagsAsFound());
}

TEST(FdLineTest, RequestedStopCountsAsCarrierLoss) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  bool stop = false;
  FdLineOptions o = Setting("fd:" + std::to_string(sv[0]));
  o.stopRequested = [&] { return stop; };
  FdLine line(o);
  std::string error;
  ASSERT_TRUE(line.Open(1, 0, &error)) << error;
  EXPECT_FALSE(line.CarrierLost());
  stop = true;
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.Send("x"));
  stop = false;
  EXPECT_TRUE(line.CarrierLost());  // stays lost
  line.Close();
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
}  // namespace vantrel
