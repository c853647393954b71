// measure_memory: what one more node costs a BBS machine, and the peak a node
// reaches. Two doors are brought to the menu prompt on pseudo-terminals, side
// by side, as two nodes of a BBS; then two poll_floors are started side by
// side. For each of the four the kernel's accounts (smaps): its private pages
// (mapped by no other process: what starting it added), their dirty part by
// where it lies, its proportional share (PSS), and its peak resident set
// (VmHWM). A program's pages shared with the other node (its code, its
// read-only data) are then not counted as its own, as they are not when a BBS
// runs it on several nodes; a program measured alone would count the shared
// libraries' pages as its own whenever nothing else on the machine maps them.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "bench_support.h"
#include "door_call.h"

namespace bench = vantrel::bench;

namespace {

// A process's memory, in kB.
struct Memory {
  int64_t hwm = 0, rss = 0, pss = 0;
  int64_t privateClean = 0, privateDirty = 0;
  // Where the dirty private pages lie: the program's own file (its relocated
  // and written data), the heap, the stack, other anonymous memory, and the
  // shared libraries' files.
  int64_t dirtyProgram = 0, dirtyHeap = 0, dirtyStack = 0, dirtyAnonymous = 0, dirtyLibraries = 0;

  int64_t Private() const { return privateClean + privateDirty; }
  bench::Json ToJson() const {
    bench::Json j;
    j.Add("hwm_kb", hwm).Add("rss_kb", rss).Add("pss_kb", pss).Add("private_kb", Private());
    j.Add("private_dirty_kb", privateDirty);
    bench::Json dirty;
    dirty.Add("program", dirtyProgram).Add("heap", dirtyHeap).Add("stack", dirtyStack);
    dirty.Add("anonymous", dirtyAnonymous).Add("libraries", dirtyLibraries);
    return j.Add("dirty_kb", dirty);
  }
};

int64_t Kb(const std::string& line) {
  return std::atoll(line.c_str() + line.find(':') + 1);
}

// Reads /proc/PID/smaps; `program` is the path of the process's own file.
Memory MemoryOf(pid_t pid, const std::string& program) {
  Memory m;
  std::string status = bench::ReadFile("/proc/" + std::to_string(pid) + "/status");
  m.hwm = bench::StatusField(status, "VmHWM:");
  m.rss = bench::StatusField(status, "VmRSS:");
  std::string smaps = bench::ReadFile("/proc/" + std::to_string(pid) + "/smaps");
  int64_t* dirtyHere = nullptr;
  size_t pos = 0;
  while (pos < smaps.size()) {
    size_t end = std::min(smaps.find('\n', pos), smaps.size());
    std::string line = smaps.substr(pos, end - pos);
    pos = end + 1;
    bool header = !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                  line.find('-') < line.find(' ');
    if (header) {
      // "start-end perms offset dev inode   name": the name after five fields.
      size_t at = 0;
      for (int field = 0; field < 5 && at != std::string::npos; ++field)
        at = line.find_first_not_of(' ', line.find(' ', at));
      std::string name = at == std::string::npos ? "" : line.substr(at);
      dirtyHere = name == program     ? &m.dirtyProgram
                  : name == "[heap]"  ? &m.dirtyHeap
                  : name == "[stack]" ? &m.dirtyStack
                  : name.empty()      ? &m.dirtyAnonymous
                  : name[0] == '/'    ? &m.dirtyLibraries
                                      : &m.dirtyAnonymous;
    } else if (line.rfind("Pss:", 0) == 0) {
      m.pss += Kb(line);
    } else if (line.rfind("Private_Clean:", 0) == 0) {
      m.privateClean += Kb(line);
    } else if (line.rfind("Private_Dirty:", 0) == 0) {
      m.privateDirty += Kb(line);
      if (dirtyHere) *dirtyHere += Kb(line);
    }
  }
  return m;
}

// The two nodes' figures: each's, and the larger private one as "node".
bench::Json Pair(const Memory& a, const Memory& b) {
  bench::Json j;
  j.Add("first", a.ToJson()).Add("second", b.ToJson());
  j.Add("node", (a.Private() >= b.Private() ? a : b).ToJson());
  j.Add("hwm_kb", std::max(a.hwm, b.hwm));
  return j;
}

int MemoryRun(const bench::ToolOptions& o) {
  bench::DoorCall doors[2];
  for (int i = 0; i < 2; ++i) {
    doors[i].Start(o, bench::Folder(o, "memory-" + std::to_string(i)));
    doors[i].ReachMenu();
  }
  // At the menu the door gives back what only start-up used; let it settle.
  ::usleep(300000);
  Memory door[2] = {MemoryOf(doors[0].pid, o.door), MemoryOf(doors[1].pid, o.door)};
  for (bench::DoorCall& d : doors) d.pty.HangUp();
  bool dropsOk = true;
  for (bench::DoorCall& d : doors) {
    bench::Reap(d.pid, 10000);
    bench::DropCheck drop = bench::CheckDropFile(d.dir + "/DOOR.SYS");
    dropsOk = dropsOk && drop.whole && drop.rewritten;
  }

  bench::Reference floors[2];
  for (bench::Reference& f : floors) f.Start({o.Floor(), "60"}, o.work);
  ::usleep(300000);
  Memory floor[2] = {MemoryOf(floors[0].pid, o.Floor()), MemoryOf(floors[1].pid, o.Floor())};
  for (bench::Reference& f : floors) {
    f.pty.HangUp();
    bench::Reap(f.pid, 5000);
  }

  bench::Json out;
  out.Str("mode", "memory").Add("door", Pair(door[0], door[1]));
  out.Add("floor", Pair(floor[0], floor[1])).Flag("drop_written_back", dropsOk);
  out.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return MemoryRun(bench::OptionsOrUsage(argc, argv, ""));
}
