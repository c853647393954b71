// measure_echo KEYS: echo round trips at the door's menu prompt, beside
// poll_floor. KEYS single keys to each, "x" (echoed, the prompt takes one
// character) and a backspace (rubbed out) in turn, each sent once the previous
// echo is whole; door and floor take turns key by key. Prints the latencies
// and each program's CPU time and context switches per key.

#include "bench_support.h"
#include "echo_pair.h"

namespace bench = vantrel::bench;

namespace {

// What the kernel counted for a process over the keys, per key.
void PerKey(bench::Json* out, const char* who, const bench::ProcSample& a,
            const bench::ProcSample& b, int keys) {
  std::string name = who;
  out->Add(name + "_cpu_us_per_key", static_cast<double>(b.cpuNs - a.cpuNs) / 1000.0 / keys);
  out->Add(name + "_switches_per_key", static_cast<double>(b.Switches() - a.Switches()) / keys);
  out->Add(name + "_involuntary_per_key",
           static_cast<double>(b.nonvoluntary - a.nonvoluntary) / keys);
}

int Echo(const bench::ToolOptions& o, int keys) {
  bench::EchoPair pair(o, "echo", 200);
  bench::ProcSample door = bench::Sample(pair.door.pid), floor = bench::Sample(pair.floor.pid);
  pair.TakeTurns(keys);
  bench::ProcSample doorAfter = bench::Sample(pair.door.pid);
  bench::ProcSample floorAfter = bench::Sample(pair.floor.pid);
  pair.HangUp();

  bench::Json out;
  out.Str("mode", "echo").Add("door", pair.d.Summary()).Add("floor", pair.f.Summary());
  PerKey(&out, "door", door, doorAfter, keys);
  PerKey(&out, "floor", floor, floorAfter, keys);
  out.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ToolOptions o = bench::OptionsOrUsage(argc, argv, "KEYS");
  return Echo(o, static_cast<int>(o.Arg(0, 2000, 2, 100000)));
}
