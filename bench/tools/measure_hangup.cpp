// measure_hangup RUNS: from the caller's hang-up to the end of the process,
// for a door waiting at its menu prompt (which writes its drop file back on
// the way out) and for poll_floor waiting in poll, in turn, RUNS times each.
// The end is seen the moment it happens, through a pidfd.

#include <unistd.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "door_call.h"

namespace bench = vantrel::bench;

namespace {

// Hangs up `pty` and returns the milliseconds until `pid` has ended; the
// page faults it took meanwhile go to `faults`.
double HangUpToEnd(bench::Pty* pty, pid_t pid, bench::Ended* e, std::vector<double>* faults) {
  int64_t before = bench::Sample(pid).minorFaults;
  int64_t t0 = bench::NowNs();
  pty->HangUp();
  int64_t at = bench::WaitForEnd(pid, 10000, e);
  if (at < 0) bench::Fail("no end within 10 s of the hang-up");
  faults->push_back(static_cast<double>(e->minorFaults - before));
  return static_cast<double>(at - t0) / 1e6;
}

int HangUp(const bench::ToolOptions& o, int runs) {
  std::vector<double> door, floor, doorFaults, floorFaults;
  int cleanExits = 0, dropsOk = 0;
  for (int i = 0; i <= runs; ++i) {
    bench::DoorCall call;
    call.Start(o, bench::Folder(o, "hangup"));
    call.ReachMenu();
    bench::Quiet(call.pty, 200, &call.rx);
    bench::Ended e;
    double ms = HangUpToEnd(&call.pty, call.pid, &e, &doorFaults);
    bench::DropCheck drop = bench::CheckDropFile(call.dir + "/DOOR.SYS");

    bench::Reference ref;
    ref.Start({o.Floor(), "60"}, o.work);
    ::usleep(50000);
    bench::Ended fe;
    double floorMs = HangUpToEnd(&ref.pty, ref.pid, &fe, &floorFaults);
    if (i == 0) {  // the first run warms the page cache
      doorFaults.clear();
      floorFaults.clear();
      continue;
    }
    door.push_back(ms);
    floor.push_back(floorMs);
    cleanExits += e.exited && e.status == 0;
    dropsOk += drop.whole && drop.rewritten;
  }
  bench::Json out;
  out.Str("mode", "hangup").Add("runs", runs);
  out.Add("door_ms_median", bench::Percentile(door, 0.5));
  out.Add("door_ms_p90", bench::Percentile(door, 0.9));
  out.Add("floor_ms_median", bench::Percentile(floor, 0.5));
  out.Add("floor_ms_p90", bench::Percentile(floor, 0.9));
  out.Add("door_faults_median", bench::Percentile(doorFaults, 0.5));
  out.Add("floor_faults_median", bench::Percentile(floorFaults, 0.5));
  out.Add("clean_exits", cleanExits).Add("drop_ok", dropsOk);
  out.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ToolOptions o = bench::OptionsOrUsage(argc, argv, "RUNS");
  return HangUp(o, static_cast<int>(o.Arg(0, 20, 1, 1000)));
}
