// measure_display BYTES: how fast the door shows a display file. An animated
// ANSI file of about BYTES is the door's opening screen; the time runs from
// the answer to the door's ANSI probe to the NUL the door sends after the
// file. poll_floor sends the same file in one write for the reference: what
// the pseudo-terminal itself takes. The median of five runs of each.

#include <string>
#include <vector>

#include "bench_support.h"
#include "door_call.h"

namespace bench = vantrel::bench;

namespace {

// Each line places the cursor and draws 79 coloured characters; ESC[s at the
// start marks the file animated, so the door sends it in one piece.
std::string AnimatedFile(size_t bytes) {
  std::string out = "\x1b[s";
  int row = 1;
  while (out.size() < bytes) {
    std::string line = "\x1b[" + std::to_string(row) + ";1H";
    for (int col = 0; col < 79; ++col) {
      if (col % 10 == 0) line += "\x1b[1;" + std::to_string(31 + (col / 10 + row) % 7) + "m";
      line += static_cast<char>(col % 13 == 0 ? 0xDB : 'A' + (col + row) % 26);
    }
    out += line + "\r\n";
    row = row % 23 + 1;
  }
  return out + "\x1b[u\x1b[0m\r\n";
}

// The bytes up to the NUL after the file, and the seconds from `t0` they took.
struct Shown {
  double seconds = 0;
  double bytes = 0;
};

Shown ReadShown(const bench::Pty& pty, int64_t t0) {
  std::string rx;
  int64_t deadline = t0 + 30LL * 1000000000;
  size_t scanned = 0;
  while (bench::NowNs() < deadline) {
    pty.WaitReadable(100);
    pty.Drain(&rx);
    size_t nul = rx.find('\0', scanned);
    if (nul != std::string::npos)
      return {static_cast<double>(bench::NowNs() - t0) / 1e9, static_cast<double>(nul)};
    scanned = rx.size();
  }
  bench::Fail("the display file did not arrive");
}

// The rates of a program that sends the file once `trigger` reaches it.
struct Rates {
  std::vector<double> perSecond, perCpuSecond;

  void Time(const bench::Pty& pty, pid_t pid, const std::string& trigger) {
    bench::ProcSample before = bench::Sample(pid);
    int64_t t0 = bench::NowNs();
    pty.Send(trigger);
    Shown s = ReadShown(pty, t0);
    bench::ProcSample after = bench::Sample(pid);
    perSecond.push_back(s.bytes / s.seconds);
    perCpuSecond.push_back(s.bytes / (static_cast<double>(after.cpuNs - before.cpuNs) / 1e9));
  }
};

int Display(const bench::ToolOptions& o, size_t bytes) {
  std::string file = AnimatedFile(bytes);
  Rates door, floor;
  for (int run = 0; run < 5; ++run) {
    std::string dir = bench::Folder(o, "display");
    bench::WriteFile(dir + "/open.dat", file);
    bench::DoorCall call;
    call.Start(o, dir);
    if (!call.pty.ReadUntil(&call.rx, bench::kProbe, 10000)) bench::Fail("no ANSI probe");
    bench::Quiet(call.pty, 50, &call.rx);
    door.Time(call.pty, call.pid, bench::kProbeReply);
    call.pty.HangUp();
    bench::Reap(call.pid, 10000);

    bench::Reference ref;
    ref.Start({o.Floor(), "--send", dir + "/open.dat", "60"}, dir);
    floor.Time(ref.pty, ref.pid, "g");
    ref.pty.HangUp();
    bench::Reap(ref.pid, 5000);
  }
  bench::Json out;
  out.Str("mode", "display").Add("file_bytes", static_cast<double>(file.size()));
  out.Add("door_bytes_per_s", bench::Percentile(door.perSecond, 0.5));
  out.Add("floor_bytes_per_s", bench::Percentile(floor.perSecond, 0.5));
  // Bytes per second of the program's own CPU time: what it could send on a
  // line that took everything at once.
  out.Add("door_bytes_per_cpu_s", bench::Percentile(door.perCpuSecond, 0.5));
  out.Add("floor_bytes_per_cpu_s", bench::Percentile(floor.perCpuSecond, 0.5));
  out.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ToolOptions o = bench::OptionsOrUsage(argc, argv, "BYTES");
  return Display(o, static_cast<size_t>(o.Arg(0, 1 << 20, 1024, 64L << 20)));
}
