// measure_startup RUNS: from just before fork to the first byte readable on
// the line, for the door and for poll_floor in turn, RUNS times each after one
// run that warms the page cache; and the CPU time each had used by then.

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "door_call.h"

namespace bench = vantrel::bench;

namespace {

// One program's runs: milliseconds to the first byte, and of CPU by then.
struct Runs {
  std::vector<double> ms, cpuMs;

  void Time(const std::vector<std::string>& argv, const std::string& dir) {
    bench::Pty pty = bench::Pty::Open();
    int64_t t0 = bench::NowNs();
    pid_t pid = bench::Spawn(argv, dir, pty.slavePath);
    bool got = pty.WaitReadable(5000);
    int64_t t1 = bench::NowNs();
    // Waiting now (the door for the probe's answer): its CPU time so far is
    // its start-up.
    cpuMs.push_back(static_cast<double>(bench::Sample(pid).cpuNs) / 1e6);
    pty.HangUp();
    bench::Reap(pid, 10000);
    if (!got) bench::Fail("no first byte from " + argv[0]);
    ms.push_back(static_cast<double>(t1 - t0) / 1e6);
  }
  void Report(bench::Json* out, const std::string& who) const {
    out->Add(who + "_ms_median", bench::Percentile(ms, 0.5));
    out->Add(who + "_ms_p90", bench::Percentile(ms, 0.9));
    out->Add(who + "_ms_min", *std::min_element(ms.begin(), ms.end()));
    out->Add(who + "_cpu_ms_median", bench::Percentile(cpuMs, 0.5));
  }
};

int Startup(const bench::ToolOptions& o, int runs) {
  std::string dir = bench::Folder(o, "startup");
  Runs door, floor;
  for (int i = 0; i <= runs; ++i) {
    bench::WriteFile(dir + "/DOOR.SYS", bench::DoorSys("Jane Doe", 60));
    door.Time({o.door, "door.cfg"}, dir);
    floor.Time({o.Floor(), "10"}, dir);
    if (i == 0) door = floor = Runs();  // the first run warms the page cache
  }
  bench::Json out;
  out.Str("mode", "startup").Add("runs", runs);
  door.Report(&out, "door");
  floor.Report(&out, "floor");
  out.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ToolOptions o = bench::OptionsOrUsage(argc, argv, "RUNS");
  return Startup(o, static_cast<int>(o.Arg(0, 30, 1, 1000)));
}
