// measure_idle SECONDS: what a door costs waiting at its menu prompt for
// SECONDS, beside naive_loop (a kit that never sleeps) and poll_floor (one that
// sleeps in poll). Three doors wait side by side, so that one disturbed by the
// machine (a stolen slice of its CPU) does not make the figure: "door" is the
// median of them, "busiest_door" the one that used the most. Then every line
// hangs up and each door must write its drop file back.

#include <unistd.h>

#include <algorithm>
#include <string>

#include "bench_support.h"
#include "door_call.h"

namespace bench = vantrel::bench;

namespace {

constexpr int kDoors = 3;

bench::Json Window(const bench::ProcSample& a, const bench::ProcSample& b, double seconds) {
  bench::Json j;
  j.Add("cpu_percent", 100.0 * static_cast<double>(b.cpuNs - a.cpuNs) / (seconds * 1e9));
  j.Add("wakeups_per_s", static_cast<double>(b.Switches() - a.Switches()) / seconds);
  j.Add("voluntary", static_cast<double>(b.voluntary - a.voluntary));
  j.Add("nonvoluntary", static_cast<double>(b.nonvoluntary - a.nonvoluntary));
  return j;
}

int Idle(const bench::ToolOptions& o, int seconds) {
  bench::DoorCall doors[kDoors];
  for (int i = 0; i < kDoors; ++i) doors[i].Start(o, bench::Folder(o, "idle-" + std::to_string(i)));
  for (bench::DoorCall& d : doors) d.AnswerProbe();
  for (bench::DoorCall& d : doors) d.WaitForMenu();
  bench::Reference naive, floor;
  naive.Start({o.Naive(), std::to_string(seconds + 30)}, doors[0].dir);
  floor.Start({o.Floor(), std::to_string(seconds + 30)}, doors[0].dir);
  // Let the doors settle into their waits at the prompt.
  bench::Quiet(doors[0].pty, 500, &doors[0].rx);
  for (bench::DoorCall& d : doors) d.rx.clear();

  // The doors, then naive_loop, then poll_floor.
  constexpr int kCount = kDoors + 2;
  pid_t pids[kCount];
  for (int i = 0; i < kDoors; ++i) pids[i] = doors[i].pid;
  pids[kDoors] = naive.pid;
  pids[kDoors + 1] = floor.pid;
  bench::ProcSample start[kCount], end[kCount];
  for (int i = 0; i < kCount; ++i) start[i] = bench::Sample(pids[i]);
  int64_t t0 = bench::NowNs();
  ::usleep(static_cast<useconds_t>(seconds) * 1000000);
  int64_t t1 = bench::NowNs();
  for (int i = 0; i < kCount; ++i) end[i] = bench::Sample(pids[i]);
  bool quiet = true;  // nothing was sent to the callers meanwhile
  for (bench::DoorCall& d : doors) {
    bench::Quiet(d.pty, 10, &d.rx);
    quiet = quiet && d.rx.empty();
  }

  for (bench::DoorCall& d : doors) d.pty.HangUp();
  naive.pty.HangUp();
  floor.pty.HangUp();
  bool dropsOk = true;
  for (bench::DoorCall& d : doors) {
    bench::Reap(d.pid, 10000);
    bench::DropCheck drop = bench::CheckDropFile(d.dir + "/DOOR.SYS");
    dropsOk = dropsOk && drop.whole && drop.rewritten;
  }
  bench::Reap(naive.pid, 5000);
  bench::Reap(floor.pid, 5000);

  double wall = static_cast<double>(t1 - t0) / 1e9;
  int order[kDoors];
  for (int i = 0; i < kDoors; ++i) order[i] = i;
  std::sort(order, order + kDoors, [&](int a, int b) {
    return end[a].cpuNs - start[a].cpuNs < end[b].cpuNs - start[b].cpuNs;
  });
  auto window = [&](int i) { return Window(start[i], end[i], wall); };
  bench::Json out;
  out.Str("mode", "idle").Add("seconds", wall).Add("doors", kDoors);
  out.Add("door", window(order[kDoors / 2])).Add("busiest_door", window(order[kDoors - 1]));
  out.Add("naive", window(kDoors)).Add("floor", window(kDoors + 1));
  out.Flag("door_sent_nothing", quiet).Flag("drop_written_back", dropsOk);
  out.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ToolOptions o = bench::OptionsOrUsage(argc, argv, "SECONDS");
  return Idle(o, static_cast<int>(o.Arg(0, 60, 2, 300)));
}
