// door_driver: drives the real door (and the reference programs) on
// pseudo-terminals and measures it. One measurement per run, printed as one
// JSON object on standard output:
//
//   door_driver idle       SECONDS      idle cost at the menu, beside naive_loop and poll_floor
//   door_driver echo       KEYS         echo round trips at the menu prompt, beside poll_floor
//   door_driver scale      DOORS IDLE   DOORS calls at once, IDLE of them idle, the rest playing
//   door_driver throughput BYTES        an animated display file of BYTES shown at the start
//   door_driver startup    RUNS         process start to the first byte on the line
//   door_driver cost       KEYS         system calls per echoed key (strace) and memory at the
//                                       menu, on a pseudo-terminal and on a DOOR32.SYS socket,
//                                       beside poll_floor
//
// Options before the mode: --door PATH (the quillory binary), --tools DIR
// (naive_loop, poll_floor), --data DIR (the shipped data), --work DIR (where
// the door folders go; made if missing). Every wait has a deadline, so a door
// that misbehaves makes a run fail, never hang.

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace bench = vantrel::bench;

namespace {

using bench::NowNs;
using bench::Percentile;
using bench::Pty;

struct Options {
  std::string door = "build-bench/quillory";
  std::string tools = "build-bench";
  std::string data = "data";
  std::string work = "/tmp/quillory-bench";
};
Options opt;

// What the door prints around its prompts.
const std::string kProbe = "\x1b[6n";
const std::string kProbeReply = "\x1b[24;80R";
const std::string kPromptEnd = " to Quit: \x1b[0m";
const std::string kMenuAt = "\x1b[19;4f";
const std::string kQuizAt = "\x1b[16;25f";
const std::string kColorOff = "\x1b[0m";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "door_driver: %s\n", what.c_str());
  std::exit(1);
}

std::string Folder(const std::string& name) {
  std::string dir = opt.work + "/" + name;
  bench::MakeDoorFolder(dir, opt.data, bench::DoorSys("Jane Doe", 60));
  return dir;
}

// A door on its own pseudo-terminal.
struct DoorCall {
  Pty pty;
  std::string dir;
  pid_t pid = -1;
  std::string rx;

  void Start(const std::string& folder) {
    dir = folder;
    pty = Pty::Open();
    pid = bench::Spawn({opt.door, "door.cfg"}, dir, pty.slavePath);
  }
  // Answers the ANSI probe as a terminal does.
  void AnswerProbe() {
    if (!pty.ReadUntil(&rx, kProbe, 10000)) Fail("no ANSI probe from the door in " + dir);
    rx.clear();
    pty.Send(kProbeReply);
  }
  // Reads up to the menu prompt.
  void WaitForMenu() {
    if (!pty.ReadUntil(&rx, kPromptEnd, 15000)) Fail("no menu prompt from the door in " + dir);
    rx.clear();
  }
  void ReachMenu() {
    AnswerProbe();
    WaitForMenu();
  }
};

// A reference program on its own pseudo-terminal, started and ready ("+").
struct Reference {
  Pty pty;
  pid_t pid = -1;
  void Start(const std::vector<std::string>& argv, const std::string& dir) {
    pty = Pty::Open();
    pid = bench::Spawn(argv, dir, pty.slavePath);
    std::string rx;
    if (!pty.ReadUntil(&rx, "+", 5000)) Fail("reference " + argv[0] + " did not start");
  }
};

void Quiet(const Pty& pty, int ms, std::string* into) {
  int64_t end = NowNs() + static_cast<int64_t>(ms) * 1000000;
  while (NowNs() < end) {
    pty.WaitReadable(static_cast<int>(std::max<int64_t>(1, (end - NowNs()) / 1000000)));
    pty.Drain(into);
  }
}

std::string Num(double v) {
  if (!std::isfinite(v)) return "null";  // a rate over no time at all
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A JSON object built field by field.
struct Json {
  std::string body;
  Json& Add(const std::string& key, const std::string& raw) {
    body += (body.empty() ? "" : ", ") + ("\"" + key + "\": ") + raw;
    return *this;
  }
  Json& Add(const std::string& key, double v) { return Add(key, Num(v)); }
  Json& Str(const std::string& key, const std::string& v) { return Add(key, "\"" + v + "\""); }
  std::string Text() const { return "{" + body + "}"; }
};

// ---- idle ------------------------------------------------------------------

Json IdleWindow(const bench::ProcSample& a, const bench::ProcSample& b, double seconds) {
  Json j;
  j.Add("cpu_percent", 100.0 * static_cast<double>(b.cpuNs - a.cpuNs) / (seconds * 1e9));
  j.Add("ticks", static_cast<double>(b.ticks - a.ticks));
  j.Add("wakeups_per_s", static_cast<double>(b.Switches() - a.Switches()) / seconds);
  j.Add("voluntary", static_cast<double>(b.voluntary - a.voluntary));
  j.Add("nonvoluntary", static_cast<double>(b.nonvoluntary - a.nonvoluntary));
  return j;
}

// Three doors wait side by side, so that one disturbed by the machine (a
// stolen slice of its CPU) does not make the figure: the table takes the
// median door.
constexpr int kIdleDoors = 3;

int Idle(int seconds) {
  DoorCall doors[kIdleDoors];
  for (int i = 0; i < kIdleDoors; ++i) doors[i].Start(Folder("idle-" + std::to_string(i)));
  for (DoorCall& d : doors) d.AnswerProbe();
  for (DoorCall& d : doors) d.WaitForMenu();
  Reference naive, floor;
  naive.Start({opt.tools + "/naive_loop", std::to_string(seconds + 30)}, doors[0].dir);
  floor.Start({opt.tools + "/poll_floor", std::to_string(seconds + 30)}, doors[0].dir);
  // Let the doors settle into their waits at the prompt.
  Quiet(doors[0].pty, 500, &doors[0].rx);
  for (DoorCall& d : doors) d.rx.clear();

  constexpr int kCount = kIdleDoors + 2;
  pid_t pids[kCount];
  for (int i = 0; i < kIdleDoors; ++i) pids[i] = doors[i].pid;
  pids[kIdleDoors] = naive.pid;
  pids[kIdleDoors + 1] = floor.pid;
  bench::ProcSample start[kCount], half[kCount], end[kCount];
  for (int i = 0; i < kCount; ++i) start[i] = bench::Sample(pids[i]);
  int64_t t0 = NowNs();
  int halfSeconds = seconds / 2;
  ::usleep(static_cast<useconds_t>(halfSeconds) * 1000000);
  int64_t t1 = NowNs();
  for (int i = 0; i < kCount; ++i) half[i] = bench::Sample(pids[i]);
  ::usleep(static_cast<useconds_t>(seconds - halfSeconds) * 1000000);
  int64_t t2 = NowNs();
  for (int i = 0; i < kCount; ++i) end[i] = bench::Sample(pids[i]);
  bool doorsQuiet = true;  // nothing was sent to the callers meanwhile
  for (DoorCall& d : doors) {
    Quiet(d.pty, 10, &d.rx);
    doorsQuiet = doorsQuiet && d.rx.empty();
  }
  bench::ProcSample memory = bench::Sample(doors[0].pid, true);

  for (DoorCall& d : doors) d.pty.HangUp();
  naive.pty.HangUp();
  floor.pty.HangUp();
  bench::Ended ended[kIdleDoors];
  bool dropsOk = true;
  for (int i = 0; i < kIdleDoors; ++i) {
    ended[i] = bench::Reap(doors[i].pid, 10000);
    bench::DropCheck drop = bench::CheckDropFile(doors[i].dir + "/DOOR.SYS");
    dropsOk = dropsOk && drop.whole && drop.rewritten;
  }
  bench::Reap(naive.pid, 5000);
  bench::Reap(floor.pid, 5000);

  auto windows = [&](int i) {
    Json w;
    w.Add("first_half", IdleWindow(start[i], half[i], (t1 - t0) / 1e9).Text());
    w.Add("whole", IdleWindow(start[i], end[i], (t2 - t0) / 1e9).Text());
    return w.Text();
  };
  int order[kIdleDoors];
  for (int i = 0; i < kIdleDoors; ++i) order[i] = i;
  std::sort(order, order + kIdleDoors, [&](int a, int b) {
    return end[a].cpuNs - start[a].cpuNs < end[b].cpuNs - start[b].cpuNs;
  });
  Json out;
  out.Str("mode", "idle").Add("seconds", (t2 - t0) / 1e9).Add("doors", kIdleDoors);
  out.Add("door", windows(order[kIdleDoors / 2]));
  out.Add("busiest_door", windows(order[kIdleDoors - 1]));
  out.Add("naive", windows(kIdleDoors)).Add("floor", windows(kIdleDoors + 1));
  out.Add("door_sent_nothing", doorsQuiet ? "true" : "false");
  Json m;
  m.Add("hwm_kb", static_cast<double>(memory.hwmKb))
      .Add("rss_kb", static_cast<double>(memory.rssKb));
  m.Add("anon_kb", static_cast<double>(memory.anonKb))
      .Add("file_kb", static_cast<double>(memory.fileKb));
  m.Add("private_kb", static_cast<double>(memory.privateKb))
      .Add("pss_kb", static_cast<double>(memory.pssKb));
  m.Add("max_rss_kb_at_exit", static_cast<double>(ended[0].maxRssKb));
  out.Add("door_memory", m.Text());
  out.Add("door_exit", static_cast<double>(ended[0].status));
  out.Add("drop_written_back", dropsOk ? "true" : "false");
  std::printf("%s\n", out.Text().c_str());
  return 0;
}

// ---- echo ------------------------------------------------------------------

// One side of the echo test: a line, and the replies it gives to "x" and to
// a backspace, learnt before the timing starts.
struct EchoEnd {
  const Pty* pty;
  std::string rx;
  std::string reply[2];
  std::vector<double> us;
  int lost = 0;
};

const std::string kEchoKeys[2] = {"x", "\b"};

void LearnReplies(EchoEnd& e) {
  for (int k = 0; k < 2; ++k) {
    e.rx.clear();
    e.pty->Send(kEchoKeys[k]);
    Quiet(*e.pty, 300, &e.rx);
    e.reply[k] = e.rx;
    if (e.reply[k].empty()) Fail("no echo to learn from");
  }
}

// Sends key k and waits for its whole echo; records the round trip.
void RoundTrip(EchoEnd& e, int k) {
  const std::string& want = e.reply[k];
  e.rx.clear();
  int64_t t0 = NowNs();
  e.pty->Send(kEchoKeys[k]);
  int64_t deadline = t0 + 2000000000LL;
  while (NowNs() < deadline) {
    pollfd p{e.pty->master, POLLIN, 0};
    ::poll(&p, 1, 100);
    e.pty->Drain(&e.rx);
    if (e.rx.size() >= want.size() &&
        e.rx.compare(e.rx.size() - want.size(), want.size(), want) == 0) {
      e.us.push_back(static_cast<double>(NowNs() - t0) / 1000.0);
      return;
    }
  }
  ++e.lost;
  Quiet(*e.pty, 100, &e.rx);
}

Json EchoSummary(const EchoEnd& e) {
  const std::vector<double>& us = e.us;
  double sum = 0;
  for (double v : us) sum += v;
  Json j;
  j.Add("keys", static_cast<double>(us.size() + static_cast<size_t>(e.lost))).Add("lost", e.lost);
  j.Add("p50_us", Percentile(us, 0.5)).Add("p99_us", Percentile(us, 0.99));
  j.Add("max_us", us.empty() ? 0 : *std::max_element(us.begin(), us.end()));
  j.Add("mean_us", us.empty() ? 0 : sum / static_cast<double>(us.size()));
  j.Add("reply_bytes", static_cast<double>(e.reply[0].size()));
  return j;
}

// The door settled at its menu prompt and poll_floor beside it, each with
// its echo learnt: where the echo and cost measurements start.
struct EchoPair {
  DoorCall door;
  Reference floor;
  EchoEnd d, f;

  EchoPair(const std::string& folder, int quietMs) {
    door.Start(Folder(folder));
    door.ReachMenu();
    Quiet(door.pty, quietMs, &door.rx);
    floor.Start({opt.tools + "/poll_floor", "120"}, door.dir);
    d.pty = &door.pty;
    f.pty = &floor.pty;
    LearnReplies(d);
    LearnReplies(f);
  }
  // `keys` keys to each, taking turns key by key.
  void TakeTurns(int keys) {
    for (int i = 0; i < keys; ++i) {
      RoundTrip(d, i % 2);
      RoundTrip(f, i % 2);
    }
  }
};

// `keys` single keys to the door at its menu prompt, alternately "x" (echoed,
// the prompt takes one character) and a backspace (rubbed out), each sent
// once the previous echo is complete; the same to poll_floor. The two take
// turns key by key, so both meet the same load on the machine.
int Echo(int keys) {
  EchoPair pair("echo", 200);
  DoorCall& door = pair.door;
  Reference& floor = pair.floor;
  EchoEnd &d = pair.d, &f = pair.f;
  bench::ProcSample before = bench::Sample(door.pid), floorBefore = bench::Sample(floor.pid);
  pair.TakeTurns(keys);
  bench::ProcSample after = bench::Sample(door.pid), floorAfter = bench::Sample(floor.pid);
  door.pty.HangUp();
  floor.pty.HangUp();
  bench::Reap(door.pid, 10000);
  bench::Reap(floor.pid, 5000);

  Json out;
  out.Str("mode", "echo").Add("door", EchoSummary(d).Text()).Add("floor", EchoSummary(f).Text());
  out.Add("door_cpu_us_per_key", static_cast<double>(after.cpuNs - before.cpuNs) / 1000.0 / keys);
  out.Add("floor_cpu_us_per_key",
          static_cast<double>(floorAfter.cpuNs - floorBefore.cpuNs) / 1000.0 / keys);
  out.Add("door_switches_per_key",
          static_cast<double>(after.Switches() - before.Switches()) / keys);
  out.Add("floor_switches_per_key",
          static_cast<double>(floorAfter.Switches() - floorBefore.Switches()) / keys);
  out.Add("door_involuntary_per_key",
          static_cast<double>(after.nonvoluntary - before.nonvoluntary) / keys);
  out.Add("floor_involuntary_per_key",
          static_cast<double>(floorAfter.nonvoluntary - floorBefore.nonvoluntary) / keys);
  std::printf("%s\n", out.Text().c_str());
  return 0;
}

// ---- scale -----------------------------------------------------------------

// A scripted caller: answers the probe, then either idles at the menu or
// picks a category and answers every question at human speed (a key every
// 200-500 ms), and hangs up back at the menu.
struct Caller {
  DoorCall call;
  bool player = false;
  enum Stage { kProbe, kPrompt, kKeyDue, kEcho, kEnterDue, kGone } stage = kProbe;
  bool inCategory = false;
  bool playedThrough = false;
  bool atMenu = false;
  char key = 0;
  int64_t dueNs = 0, sentNs = 0;
  int answered = 0;
  std::vector<double> echoUs;
  bench::ProcSample last;
  bench::Ended ended;
  bool reaped = false;
};

// The floor under the same load: poll_floor on its own line, typed at by a
// caller at the same pace, "x" after "x".
struct FloorCaller {
  Reference ref;
  bool awaiting = false;
  int64_t dueNs = 0, sentNs = 0;
  std::string rx;
  std::vector<double> echoUs;
};

constexpr int kFloorsUnderLoad = 10;

int Scale(int doors, int idle) {
  std::mt19937 rng(20240314);
  auto humanDelay = [&rng] {
    return static_cast<int64_t>(std::uniform_int_distribution<int>(200, 500)(rng)) * 1000000;
  };
  // The floors first: waiting for them to start must not keep the doors'
  // ANSI probes unanswered.
  std::vector<FloorCaller> floors(kFloorsUnderLoad);
  for (FloorCaller& f : floors) {
    f.ref.Start({opt.tools + "/poll_floor", "600"}, opt.work);
    f.dueNs = NowNs() + humanDelay();
  }
  std::vector<Caller> callers(static_cast<size_t>(doors));
  int64_t started = NowNs();
  for (int i = 0; i < doors; ++i) {
    Caller& c = callers[static_cast<size_t>(i)];
    c.player = i >= idle;
    c.call.Start(Folder("scale-" + std::to_string(i)));
  }
  int playersLeft = doors - idle;
  int64_t limit = NowNs() + 400LL * 1000000000;  // far beyond a category at human speed
  int64_t playersDone = 0;

  auto hangUp = [](Caller& c) {
    c.last = bench::Sample(c.call.pid, true);
    c.call.pty.HangUp();
    c.stage = Caller::kGone;
  };

  // epoll, not poll(): a poll() of a pseudo-terminal waits for its pending
  // input work, and 200 of them in every wait would make the caller's side
  // the slow one.
  int ep = ::epoll_create1(EPOLL_CLOEXEC);
  if (ep < 0) Fail("epoll_create1");
  for (size_t i = 0; i < callers.size(); ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i;
    if (::epoll_ctl(ep, EPOLL_CTL_ADD, callers[i].call.pty.master, &ev) != 0) Fail("epoll_ctl");
  }
  for (size_t i = 0; i < floors.size(); ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = callers.size() + i;
    if (::epoll_ctl(ep, EPOLL_CTL_ADD, floors[i].ref.pty.master, &ev) != 0) Fail("epoll_ctl");
  }
  std::vector<epoll_event> events(callers.size() + floors.size());
  int64_t nextReapCheck = 0;
  while (NowNs() < limit) {
    int64_t now = NowNs();
    if (now >= nextReapCheck) {
      // A door that ended on its own (it should not) stops being waited for.
      nextReapCheck = now + 1000000000;
      for (Caller& c : callers) {
        if (c.stage == Caller::kGone || c.reaped) continue;
        if (!bench::TryReap(c.call.pid, &c.ended)) continue;
        c.reaped = true;
        c.call.pty.HangUp();
        c.stage = Caller::kGone;
        if (c.player) --playersLeft;
      }
    }
    int64_t next = now + 100000000;
    for (Caller& c : callers) {
      if ((c.stage == Caller::kKeyDue || c.stage == Caller::kEnterDue) && c.dueNs <= now) {
        if (c.stage == Caller::kKeyDue) {
          c.call.rx.clear();
          c.sentNs = NowNs();
          c.call.pty.Send(std::string(1, c.key));
          c.stage = Caller::kEcho;
        } else {
          c.call.rx.clear();
          c.call.pty.Send("\r");
          if (!c.inCategory)
            c.inCategory = true;
          else
            ++c.answered;
          c.stage = Caller::kPrompt;
        }
      }
      if ((c.stage == Caller::kKeyDue || c.stage == Caller::kEnterDue) && c.dueNs < next)
        next = c.dueNs;
    }
    for (FloorCaller& f : floors) {
      if (!f.awaiting && f.dueNs <= now) {
        f.rx.clear();
        f.sentNs = NowNs();
        f.ref.pty.Send("x");
        f.awaiting = true;
      }
      if (!f.awaiting && f.dueNs < next) next = f.dueNs;
    }
    if (playersLeft == 0) {
      if (playersDone == 0) playersDone = NowNs();
      bool allIdleAtMenu = true;
      for (Caller& c : callers) {
        if (c.stage == Caller::kGone) continue;
        if (!c.player && c.atMenu)
          hangUp(c);
        else
          allIdleAtMenu = false;
      }
      if (allIdleAtMenu) break;
    }

    int waitMs = static_cast<int>(std::max<int64_t>(0, (next - NowNs() + 999999) / 1000000));
    int ready = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), waitMs);
    if (ready <= 0) continue;
    int64_t readAt = NowNs();
    for (int f = 0; f < ready; ++f) {
      size_t who = events[static_cast<size_t>(f)].data.u64;
      if (who >= callers.size()) {
        FloorCaller& fc = floors[who - callers.size()];
        fc.ref.pty.Drain(&fc.rx);
        if (fc.awaiting && !fc.rx.empty() && fc.rx.back() == 'x') {
          fc.echoUs.push_back(static_cast<double>(readAt - fc.sentNs) / 1000.0);
          fc.awaiting = false;
          fc.dueNs = readAt + humanDelay();
        }
        continue;
      }
      Caller& c = callers[who];
      if (c.stage == Caller::kGone) continue;
      std::string& rx = c.call.rx;
      c.call.pty.Drain(&rx);
      switch (c.stage) {
        case Caller::kProbe:
          if (rx.find(kProbe) != std::string::npos) {
            rx.clear();
            c.call.pty.Send(kProbeReply);
            c.stage = Caller::kPrompt;
          }
          break;
        case Caller::kEcho: {
          std::string want = std::string(1, c.key) + kColorOff;
          if (rx.size() >= want.size() &&
              rx.compare(rx.size() - want.size(), want.size(), want) == 0) {
            c.echoUs.push_back(static_cast<double>(readAt - c.sentNs) / 1000.0);
            rx.clear();
            c.stage = Caller::kEnterDue;
            c.dueNs = readAt + humanDelay();
          }
          break;
        }
        case Caller::kPrompt: {
          size_t end = rx.rfind(kPromptEnd);
          if (end == std::string::npos) break;
          size_t menu = rx.rfind(kMenuAt, end), quiz = rx.rfind(kQuizAt, end);
          bool isMenu = menu != std::string::npos && (quiz == std::string::npos || menu > quiz);
          rx.clear();
          if (!c.player) {
            c.atMenu = isMenu;
          } else if (isMenu && c.inCategory) {
            c.playedThrough = true;  // back at the menu after the category's last question
            hangUp(c);
            --playersLeft;
          } else {
            c.key = isMenu ? static_cast<char>('1' + std::uniform_int_distribution<int>(0, 2)(rng))
                           : static_cast<char>('A' + std::uniform_int_distribution<int>(0, 3)(rng));
            c.stage = Caller::kKeyDue;
            c.dueNs = readAt + humanDelay();
          }
          break;
        }
        default: break;
      }
    }
  }
  int64_t finished = NowNs();
  ::close(ep);
  std::vector<double> floorUs;
  for (FloorCaller& f : floors) {
    f.ref.pty.HangUp();
    bench::Reap(f.ref.pid, 5000);
    floorUs.insert(floorUs.end(), f.echoUs.begin(), f.echoUs.end());
  }
  for (Caller& c : callers)
    if (c.stage != Caller::kGone) hangUp(c);  // out of time: counted as not ended properly

  // Reap them all, giving each door up to 30 seconds to write its drop file.
  int64_t reapLimit = NowNs() + 30LL * 1000000000;
  for (bool left = true; left;) {
    left = false;
    for (Caller& c : callers) {
      if (!c.reaped) c.reaped = bench::TryReap(c.call.pid, &c.ended);
      left = left || !c.reaped;
    }
    if (left && NowNs() > reapLimit) {
      for (Caller& c : callers)
        if (!c.reaped) c.ended = bench::Reap(c.call.pid, 0), c.reaped = true;
      break;
    }
    if (left) ::usleep(5000);
  }

  std::vector<double> all, perDoorP99, rss, privateRss, pss, cpu;
  int ok = 0, playedThrough = 0, cleanExit = 0, answers = 0;
  double worstMax = 0;
  for (Caller& c : callers) {
    all.insert(all.end(), c.echoUs.begin(), c.echoUs.end());
    if (!c.echoUs.empty()) {
      perDoorP99.push_back(Percentile(c.echoUs, 0.99));
      worstMax = std::max(worstMax, *std::max_element(c.echoUs.begin(), c.echoUs.end()));
    }
    if (c.playedThrough) ++playedThrough;
    answers += c.answered;
    rss.push_back(static_cast<double>(c.ended.maxRssKb));
    privateRss.push_back(static_cast<double>(c.last.privateKb));
    pss.push_back(static_cast<double>(c.last.pssKb));
    cpu.push_back(c.ended.cpuSeconds);
    if (c.ended.exited && c.ended.status == 0) ++cleanExit;
    bench::DropCheck drop = bench::CheckDropFile(c.call.dir + "/DOOR.SYS");
    // Every call lasted over a minute, so the minutes left must have gone down.
    if (drop.whole && drop.rewritten && drop.minutesLeft >= 0 && drop.minutesLeft < 60) ++ok;
  }
  double totalCpu = 0;
  for (double v : cpu) totalCpu += v;
  double wall = static_cast<double>(finished - started) / 1e9;
  Json out;
  out.Str("mode", "scale").Add("doors", doors).Add("idle", idle).Add("seconds", wall);
  out.Add("players_seconds",
          static_cast<double>((playersDone ? playersDone : finished) - started) / 1e9);
  out.Add("answers", answers)
      .Add("played_through", playedThrough)
      .Add("clean_exit", cleanExit)
      .Add("drop_ok", ok);
  out.Add("total_cpu_s", totalCpu).Add("cpu_percent_of_core", 100.0 * totalCpu / wall);
  rusage self{};
  ::getrusage(RUSAGE_SELF, &self);
  out.Add("driver_cpu_s",
          static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
              static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6);
  out.Add("keys", static_cast<double>(all.size()));
  out.Add("p50_us", Percentile(all, 0.5)).Add("p99_us", Percentile(all, 0.99));
  out.Add("max_us", all.empty() ? 0 : *std::max_element(all.begin(), all.end()));
  out.Add("worst_door_p99_us",
          perDoorP99.empty() ? 0 : *std::max_element(perDoorP99.begin(), perDoorP99.end()));
  out.Add("worst_door_max_us", worstMax);
  out.Add("floor_keys", static_cast<double>(floorUs.size()));
  out.Add("floor_p50_us", Percentile(floorUs, 0.5)).Add("floor_p99_us", Percentile(floorUs, 0.99));
  out.Add("floor_max_us", floorUs.empty() ? 0 : *std::max_element(floorUs.begin(), floorUs.end()));
  out.Add("rss_kb_median", Percentile(rss, 0.5))
      .Add("rss_kb_max", *std::max_element(rss.begin(), rss.end()));
  out.Add("private_kb_median", Percentile(privateRss, 0.5));
  out.Add("private_kb_max", *std::max_element(privateRss.begin(), privateRss.end()));
  out.Add("pss_kb_median", Percentile(pss, 0.5));
  std::printf("%s\n", out.Text().c_str());
  return 0;
}

// ---- throughput --------------------------------------------------------------

// An animated ANSI display file of about `bytes`: each line places the cursor
// and draws 79 coloured characters; ESC[s at the start marks it animated, so
// the door sends it in one piece.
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

// Time from `t0` until the NUL after the file arrived; bytes counted.
struct Shown {
  double seconds = 0;
  double bytes = 0;
  double firstByteMs = 0;
};

Shown ReadShown(const Pty& pty, int64_t t0) {
  Shown s;
  std::string rx;
  int64_t deadline = t0 + 30LL * 1000000000;
  size_t scanned = 0;
  while (NowNs() < deadline) {
    pty.WaitReadable(100);
    size_t before = rx.size();
    pty.Drain(&rx);
    if (before == 0 && !rx.empty()) s.firstByteMs = static_cast<double>(NowNs() - t0) / 1e6;
    if (rx.find('\0', scanned) != std::string::npos) {
      s.seconds = static_cast<double>(NowNs() - t0) / 1e9;
      s.bytes = static_cast<double>(rx.find('\0', scanned));
      return s;
    }
    scanned = rx.size();
  }
  Fail("the display file did not arrive");
}

int Throughput(size_t bytes) {
  std::string file = AnimatedFile(bytes);
  std::vector<double> doorRate, floorRate, doorBytes, doorCpuRate, floorCpuRate;
  for (int run = 0; run < 5; ++run) {
    DoorCall door;
    std::string dir = Folder("throughput");
    bench::WriteFile(dir + "/open.dat", file);
    door.Start(dir);
    if (!door.pty.ReadUntil(&door.rx, kProbe, 10000)) Fail("no ANSI probe");
    Quiet(door.pty, 50, &door.rx);
    bench::ProcSample before = bench::Sample(door.pid);
    int64_t t0 = NowNs();
    door.pty.Send(kProbeReply);
    Shown s = ReadShown(door.pty, t0);
    bench::ProcSample after = bench::Sample(door.pid);
    doorRate.push_back(s.bytes / s.seconds);
    doorBytes.push_back(s.bytes);
    doorCpuRate.push_back(s.bytes / (static_cast<double>(after.cpuNs - before.cpuNs) / 1e9));
    door.pty.HangUp();
    bench::Reap(door.pid, 10000);

    Reference floor;
    floor.Start({opt.tools + "/poll_floor", "--send", dir + "/open.dat", "60"}, dir);
    before = bench::Sample(floor.pid);
    t0 = NowNs();
    floor.pty.Send("g");
    s = ReadShown(floor.pty, t0);
    after = bench::Sample(floor.pid);
    floorRate.push_back(s.bytes / s.seconds);
    floorCpuRate.push_back(s.bytes / (static_cast<double>(after.cpuNs - before.cpuNs) / 1e9));
    floor.pty.HangUp();
    bench::Reap(floor.pid, 5000);
  }
  Json out;
  out.Str("mode", "throughput").Add("file_bytes", static_cast<double>(file.size()));
  out.Add("door_bytes", Percentile(doorBytes, 0.5));
  out.Add("door_bytes_per_s", Percentile(doorRate, 0.5));
  out.Add("floor_bytes_per_s", Percentile(floorRate, 0.5));
  // Bytes per second of the program's own CPU time: what it could send on a
  // line that took everything at once.
  out.Add("door_bytes_per_cpu_s", Percentile(doorCpuRate, 0.5));
  out.Add("floor_bytes_per_cpu_s", Percentile(floorCpuRate, 0.5));
  std::printf("%s\n", out.Text().c_str());
  return 0;
}

// ---- start-up ----------------------------------------------------------------

// Milliseconds from just before fork to the first byte readable on the line.
double FirstByteMs(const std::vector<std::string>& argv, const std::string& dir, double* cpuMs) {
  Pty pty = Pty::Open();
  int64_t t0 = NowNs();
  pid_t pid = bench::Spawn(argv, dir, pty.slavePath);
  bool got = pty.WaitReadable(5000);
  int64_t t1 = NowNs();
  // Waiting now (for the probe's answer): its CPU time so far is its start-up.
  if (cpuMs) *cpuMs = static_cast<double>(bench::Sample(pid).cpuNs) / 1e6;
  pty.HangUp();
  bench::Reap(pid, 10000);
  if (!got) Fail("no first byte from " + argv[0]);
  return static_cast<double>(t1 - t0) / 1e6;
}

int Startup(int runs) {
  std::string dir = Folder("startup");
  std::vector<double> door, floor, doorCpu, floorCpu;
  for (int i = 0; i <= runs; ++i) {
    bench::WriteFile(dir + "/DOOR.SYS", bench::DoorSys("Jane Doe", 60));
    double dc = 0, fc = 0;
    double d = FirstByteMs({opt.door, "door.cfg"}, dir, &dc);
    double f = FirstByteMs({opt.tools + "/poll_floor", "10"}, dir, &fc);
    if (i == 0) continue;  // the first run warms the page cache
    door.push_back(d);
    floor.push_back(f);
    doorCpu.push_back(dc);
    floorCpu.push_back(fc);
  }
  Json out;
  out.Str("mode", "startup").Add("runs", runs);
  out.Add("door_ms_median", Percentile(door, 0.5)).Add("door_ms_p90", Percentile(door, 0.9));
  out.Add("door_ms_min", *std::min_element(door.begin(), door.end()));
  out.Add("floor_ms_median", Percentile(floor, 0.5)).Add("floor_ms_p90", Percentile(floor, 0.9));
  out.Add("floor_ms_min", *std::min_element(floor.begin(), floor.end()));
  out.Add("door_cpu_ms_median", Percentile(doorCpu, 0.5));
  out.Add("floor_cpu_ms_median", Percentile(floorCpu, 0.5));
  std::printf("%s\n", out.Text().c_str());
  return 0;
}

// ---- cost: system calls per key and memory ------------------------------------

// strace counting the system calls of one running process until Stop.
struct SyscallCount {
  pid_t tracer = -1;
  std::string file;

  void Start(pid_t pid, const std::string& out) {
    file = out;
    ::unlink(file.c_str());
    tracer = ::fork();
    if (tracer < 0) Fail("fork");
    if (tracer == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string p = std::to_string(pid);
      ::execlp("strace", "strace", "-c", "-f", "-q", "-o", file.c_str(), "-p", p.c_str(),
               static_cast<char*>(nullptr));
      _exit(127);
    }
    // Attached once the kernel names a tracer for the process.
    int64_t deadline = NowNs() + 5000000000LL;
    std::string status = "/proc/" + std::to_string(pid) + "/status";
    while (NowNs() < deadline) {
      if (bench::StatusField(bench::ReadFile(status), "TracerPid:") != 0) {
        ::usleep(50000);
        return;
      }
      ::usleep(2000);
    }
    Fail("strace did not attach (is strace installed?)");
  }
  // Detaches and returns the number of system calls counted.
  double Stop() {
    ::kill(tracer, SIGINT);
    bench::Reap(tracer, 10000);
    // The summary's last line: "100.00  seconds  usecs/call  calls  [errors]  total".
    std::string text = bench::ReadFile(file);
    size_t at = text.rfind("total");
    size_t start = text.rfind('\n', at);
    if (at == std::string::npos || start == std::string::npos) Fail("no strace summary in " + file);
    std::vector<std::string> words;
    std::string line = text.substr(start + 1, at - start - 1), w;
    for (char c : line + " ") {
      if (c == ' ') {
        if (!w.empty()) words.push_back(w);
        w.clear();
      } else {
        w += c;
      }
    }
    if (words.size() < 4) Fail("strace summary not understood: " + line);
    return std::atof(words[3].c_str());
  }
};

// Private memory of the mappings of `path` (the program's own file).
int64_t PrivateKbOfFile(pid_t pid, const std::string& path) {
  std::string smaps = bench::ReadFile("/proc/" + std::to_string(pid) + "/smaps");
  int64_t kb = 0;
  bool inFile = false;
  size_t pos = 0;
  while (pos < smaps.size()) {
    size_t end = smaps.find('\n', pos);
    if (end == std::string::npos) end = smaps.size();
    std::string line = smaps.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      inFile = line.size() >= path.size() &&
               line.compare(line.size() - path.size(), path.size(), path) == 0;
    } else if (inFile &&
               (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)) {
      kb += std::atoll(line.c_str() + 14);
    }
  }
  return kb;
}

// The memory of the door settled at the menu; the whole smaps is kept in the
// work folder as NAME.smaps, to see where it goes.
Json MemoryOf(pid_t pid, const std::string& program, const std::string& name) {
  bench::WriteFile(opt.work + "/" + name + ".smaps",
                   bench::ReadFile("/proc/" + std::to_string(pid) + "/smaps"));
  bench::ProcSample m = bench::Sample(pid, true);
  Json j;
  j.Add("private_kb", m.privateKb).Add("pss_kb", m.pssKb).Add("rss_kb", m.rssKb);
  j.Add("hwm_kb", m.hwmKb).Add("program_private_kb", PrivateKbOfFile(pid, program));
  return j;
}

// The door on a DOOR32.SYS socket as a telnet BBS starts it: a TCP connection
// on 127.0.0.1 accepted by us, the accepted end inherited as descriptor 3.
struct SocketCall {
  int caller = -1;
  pid_t pid = -1;
  std::string rx;

  void Start(const std::string& dir) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      Fail("listening socket");
    caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("connect");
    int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (accepted < 0) Fail("accept");
    bench::WriteFile(
        dir + "/DOOR32.SYS",
        "2\r\n3\r\n38400\r\nVantrel Bench BBS\r\n17\r\nJane Doe\r\nJanie\r\n100\r\n60\r\n"
        "1\r\n1\r\n");
    bench::WriteFile(dir + "/door32.cfg", "DOOR32.SYS\r\nVantrel Bench BBS\r\nSam\r\nSysop\r\n");
    // No VANTREL_LINE: the DOOR32.SYS names the line, the socket on 3.
    pid = bench::Spawn({opt.door, "door32.cfg"}, dir, "", accepted);
    ::close(accepted);
  }
  bool ReadUntil(const std::string& want, int ms) {
    int64_t deadline = NowNs() + static_cast<int64_t>(ms) * 1000000;
    while (rx.find(want) == std::string::npos) {
      int64_t left = (deadline - NowNs()) / 1000000;
      if (left <= 0) return false;
      pollfd p{caller, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      ssize_t n = ::recv(caller, buf, sizeof buf, 0);
      if (n <= 0) return false;
      rx.append(buf, static_cast<size_t>(n));
    }
    rx.erase(0, rx.find(want) + want.size());
    return true;
  }
  void ReachMenu() {
    if (!ReadUntil(kProbe, 10000)) Fail("no ANSI probe from the door on a socket");
    if (::send(caller, kProbeReply.data(), kProbeReply.size(), MSG_NOSIGNAL) < 0) Fail("send");
    if (!ReadUntil(kPromptEnd, 15000)) Fail("no menu prompt from the door on a socket");
  }
  void HangUp() {
    ::close(caller);
    caller = -1;
  }
};

// System calls per echoed key, counted by strace over `keys` keys at the menu
// prompt, and the memory of the door settled at the menu, on a
// pseudo-terminal (DOOR.SYS) and on a TCP socket (DOOR32.SYS): each alone,
// and each beside the other (a second node of the same program, which
// shares the program's own pages). poll_floor beside it on its own
// pseudo-terminal.
int Cost(int keys) {
  EchoPair pair("cost", 300);
  DoorCall& door = pair.door;
  Reference& floor = pair.floor;
  EchoEnd &d = pair.d, &f = pair.f;
  Json ptyAlone = MemoryOf(door.pid, opt.door, "pty");
  Json floorMemory = MemoryOf(floor.pid, opt.tools + "/poll_floor", "floor");

  SyscallCount dc, fc;
  dc.Start(door.pid, opt.work + "/strace-door.txt");
  fc.Start(floor.pid, opt.work + "/strace-floor.txt");
  pair.TakeTurns(keys);
  double doorCalls = dc.Stop(), floorCalls = fc.Stop();
  floor.pty.HangUp();
  bench::Reap(floor.pid, 5000);

  SocketCall sock;
  sock.Start(Folder("cost-socket"));
  sock.ReachMenu();
  ::usleep(300000);
  Json socketBeside = MemoryOf(sock.pid, opt.door, "socket-beside");
  Json ptyBeside = MemoryOf(door.pid, opt.door, "pty-beside");
  door.pty.HangUp();
  bench::Ended doorEnd = bench::Reap(door.pid, 10000);
  ::usleep(100000);
  Json socketAlone = MemoryOf(sock.pid, opt.door, "socket");
  sock.HangUp();
  bench::Ended sockEnd = bench::Reap(sock.pid, 10000);

  Json out;
  out.Str("mode", "cost").Add("keys", keys).Add("lost", d.lost + f.lost);
  out.Add("door_syscalls_per_key", doorCalls / keys);
  out.Add("floor_syscalls_per_key", floorCalls / keys);
  out.Add("pty", ptyAlone.Text()).Add("socket", socketAlone.Text());
  out.Add("pty_beside", ptyBeside.Text()).Add("socket_beside", socketBeside.Text());
  out.Add("floor", floorMemory.Text());
  out.Add("clean_exits", (doorEnd.exited && doorEnd.status == 0 ? 1 : 0) +
                             (sockEnd.exited && sockEnd.status == 0 ? 1 : 0));
  std::printf("%s\n", out.Text().c_str());
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: door_driver [--door PATH] [--tools DIR] [--data DIR] [--work DIR]\n"
      "       idle SECONDS | echo KEYS | scale DOORS IDLE | throughput BYTES | startup RUNS |\n"
      "       cost KEYS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  int i = 1;
  for (; i + 1 < argc && std::string(argv[i]).rfind("--", 0) == 0; i += 2) {
    std::string k = argv[i];
    if (k == "--door")
      opt.door = argv[i + 1];
    else if (k == "--tools")
      opt.tools = argv[i + 1];
    else if (k == "--data")
      opt.data = argv[i + 1];
    else if (k == "--work")
      opt.work = argv[i + 1];
    else
      return Usage();
  }
  if (i >= argc) return Usage();
  // The programs start in their own folders.
  for (std::string* path : {&opt.door, &opt.tools, &opt.data}) {
    char full[PATH_MAX];
    if (::realpath(path->c_str(), full)) *path = full;
  }
  std::string mode = argv[i];
  auto arg = [&](int k, long fallback) { return i + k < argc ? std::atol(argv[i + k]) : fallback; };
  ::mkdir(opt.work.c_str(), 0755);
  // Bounded in count whatever is asked: a benchmark must end.
  if (mode == "idle") return Idle(static_cast<int>(std::clamp(arg(1, 60), 2L, 300L)));
  if (mode == "echo") return Echo(static_cast<int>(std::clamp(arg(1, 2000), 2L, 100000L)));
  if (mode == "scale")
    return Scale(static_cast<int>(std::clamp(arg(1, 200), 1L, 500L)),
                 static_cast<int>(std::clamp(arg(2, 50), 0L, arg(1, 200))));
  if (mode == "throughput")
    return Throughput(static_cast<size_t>(std::clamp(arg(1, 1 << 20), 1024L, 64L << 20)));
  if (mode == "cost") return Cost(static_cast<int>(std::clamp(arg(1, 500), 2L, 100000L)));
  if (mode == "startup") return Startup(static_cast<int>(std::clamp(arg(1, 30), 1L, 1000L)));
  return Usage();
}
