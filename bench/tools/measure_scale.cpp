// measure_scale DOORS IDLE SECONDS: DOORS calls at once, as a busy BBS has
// them. Every door is brought to its menu prompt; then all of them wait there
// for SECONDS (their CPU time summed: what DOORS idle nodes cost); then all
// but IDLE of them play a category at human speed (a key every 200-500 ms)
// while the IDLE ones wait on, and each hangs up back at the menu. Ten
// poll_floors are typed at the same pace meanwhile, for the echo under the
// same load. At the end every door must have written its drop file back.

#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "door_call.h"

namespace bench = vantrel::bench;

namespace {

using bench::NowNs;
using bench::Percentile;

constexpr int kFloors = 10;
constexpr int64_t kSecond = 1000000000;

// A scripted caller of one door.
struct Caller {
  bench::DoorCall call;
  bool player = false;
  // kPrompt: waiting for a prompt; kKeyDue and kEnterDue: a key or Enter to
  // send at dueNs; kEcho: the key sent, its echo awaited.
  enum Stage { kProbe, kPrompt, kAtMenu, kKeyDue, kEcho, kEnterDue, kGone } stage = kProbe;
  bool inCategory = false, playedThrough = false;
  char key = 0;
  int64_t dueNs = 0, sentNs = 0;
  int answered = 0;
  std::vector<double> echoUs;
  bench::ProcSample last;  // at the hang-up
  bench::Ended ended;
  bool reaped = false;

  void HangUp() {
    last = bench::Sample(call.pid, true);
    call.pty.HangUp();
    stage = kGone;
  }
};

// poll_floor on its own line, typed at by a caller at the same pace.
struct FloorCaller {
  bench::Reference ref;
  bool awaiting = false;
  int64_t dueNs = 0, sentNs = 0;
  std::string rx;
  std::vector<double> echoUs;
};

// Every line's readiness through one epoll: a poll() of a pseudo-terminal
// waits for its pending input work, and 200 of them in every wait would make
// the callers' side the slow one. Event k is caller k, then the floors.
class Lines {
 public:
  explicit Lines(size_t count) : fd_(::epoll_create1(EPOLL_CLOEXEC)), events_(count) {
    if (fd_ < 0) bench::Die("epoll_create1");
  }
  ~Lines() { ::close(fd_); }
  void Add(int fd, size_t k) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = k;
    if (::epoll_ctl(fd_, EPOLL_CTL_ADD, fd, &ev) != 0) bench::Die("epoll_ctl");
  }
  void Remove(int fd) { ::epoll_ctl(fd_, EPOLL_CTL_DEL, fd, nullptr); }
  // The lines with something to read, waiting up to `ms` for one.
  std::vector<size_t> Wait(int ms) {
    int n = ::epoll_wait(fd_, events_.data(), static_cast<int>(events_.size()), ms);
    std::vector<size_t> ready;
    for (int i = 0; i < n; ++i) ready.push_back(events_[static_cast<size_t>(i)].data.u64);
    return ready;
  }

 private:
  int fd_;
  std::vector<epoll_event> events_;
};

class ScaleRun {
 public:
  ScaleRun(const bench::ToolOptions& o, int doors, int idle)
      : o_(o), callers_(static_cast<size_t>(doors)), floors_(kFloors), lines_(doors + kFloors) {
    for (int i = 0; i < doors; ++i) callers_[static_cast<size_t>(i)].player = i >= idle;
  }

  // The floors first: waiting for them to start must not keep the doors'
  // ANSI probes unanswered.
  void StartFloors() {
    for (size_t i = 0; i < floors_.size(); ++i) {
      floors_[i].ref.Start({o_.Floor(), "900"}, o_.work);
      lines_.Add(floors_[i].ref.pty.master, callers_.size() + i);
    }
  }

  void StartDoors() {
    started_ = NowNs();
    for (size_t i = 0; i < callers_.size(); ++i) {
      callers_[i].call.Start(o_, bench::Folder(o_, "scale-" + std::to_string(i)));
      lines_.Add(callers_[i].call.pty.master, i);
    }
  }

  // Answers every door's probe and reads on to its first menu prompt.
  void ReachMenus() {
    int64_t deadline = NowNs() + 120 * kSecond;
    size_t atMenu = 0;
    while (atMenu < callers_.size()) {
      if (NowNs() > deadline) bench::Fail("not every door reached its menu");
      for (size_t who : lines_.Wait(100)) {
        if (who >= callers_.size()) {
          FloorEcho(floors_[who - callers_.size()], NowNs());
          continue;
        }
        Caller& c = callers_[who];
        c.call.pty.Drain(&c.call.rx);
        if (c.stage == Caller::kProbe && c.call.rx.find(bench::kProbe) != std::string::npos) {
          c.call.rx.clear();
          c.call.pty.Send(bench::kProbeReply);
          c.stage = Caller::kPrompt;
        } else if (c.stage == Caller::kPrompt &&
                   c.call.rx.find(bench::kPromptEnd) != std::string::npos) {
          c.call.rx.clear();
          c.stage = Caller::kAtMenu;
          ++atMenu;
        }
      }
    }
  }

  // Every door waits at its menu for `seconds`: their CPU time summed.
  void MeasureIdle(int seconds) {
    ::usleep(500000);  // past the menu's drawing
    std::vector<bench::ProcSample> before;
    for (Caller& c : callers_) before.push_back(bench::Sample(c.call.pid));
    int64_t t0 = NowNs();
    ::usleep(static_cast<useconds_t>(seconds) * 1000000);
    idleSeconds_ = static_cast<double>(NowNs() - t0) / 1e9;
    for (size_t i = 0; i < callers_.size(); ++i) {
      bench::ProcSample after = bench::Sample(callers_[i].call.pid);
      idleCpuNs_ += after.cpuNs - before[i].cpuNs;
      idleWakeups_ += after.Switches() - before[i].Switches();
    }
    for (Caller& c : callers_) c.call.pty.Drain(&c.call.rx);
  }

  // The players pick a category and answer every question, then hang up at
  // the menu; the idle callers hang up once every player has.
  void Play() {
    int64_t now = NowNs();
    int playersLeft = 0;
    for (Caller& c : callers_) {
      c.call.rx.clear();
      if (!c.player) continue;
      ++playersLeft;
      Choose(c, true, now);
    }
    for (FloorCaller& f : floors_) f.dueNs = now + HumanDelay();
    int64_t limit = now + 600 * kSecond;  // far beyond a category at human speed
    int64_t nextReapCheck = now + kSecond;
    while (playersLeft > 0 && NowNs() < limit) {
      now = NowNs();
      if (now >= nextReapCheck) {
        nextReapCheck = now + kSecond;
        playersLeft -= ReapEndedEarly();
      }
      int64_t next = SendDue(now + 100000000);
      int waitMs = static_cast<int>(std::max<int64_t>(0, (next - NowNs() + 999999) / 1000000));
      for (size_t who : lines_.Wait(waitMs)) {
        int64_t readAt = NowNs();
        if (who >= callers_.size()) {
          FloorEcho(floors_[who - callers_.size()], readAt);
        } else if (Read(callers_[who], readAt)) {
          --playersLeft;
        }
      }
    }
    playersDone_ = NowNs();
    for (Caller& c : callers_)
      if (c.stage != Caller::kGone) c.HangUp();  // a player out of time counts as not ended well
  }

  // The floors hung up, and every door reaped, each given up to 30 seconds
  // to write its drop file back.
  void EndCalls() {
    finished_ = NowNs();
    for (FloorCaller& f : floors_) {
      f.ref.pty.HangUp();
      bench::Reap(f.ref.pid, 5000);
    }
    int64_t limit = NowNs() + 30 * kSecond;
    for (bool left = true; left;) {
      left = false;
      for (Caller& c : callers_) {
        if (!c.reaped) c.reaped = bench::TryReap(c.call.pid, &c.ended);
        left = left || !c.reaped;
      }
      if (left && NowNs() > limit) {
        for (Caller& c : callers_)
          if (!c.reaped) c.ended = bench::Reap(c.call.pid, 0), c.reaped = true;
        break;
      }
      if (left) ::usleep(5000);
    }
  }

  bench::Json Report() const {
    std::vector<double> all, rss, privateKb, pss, floorUs;
    int ok = 0, playedThrough = 0, cleanExit = 0, answers = 0;
    double cpu = 0;
    for (const Caller& c : callers_) {
      all.insert(all.end(), c.echoUs.begin(), c.echoUs.end());
      playedThrough += c.playedThrough;
      answers += c.answered;
      rss.push_back(static_cast<double>(c.ended.maxRssKb));
      privateKb.push_back(static_cast<double>(c.last.privateKb));
      pss.push_back(static_cast<double>(c.last.pssKb));
      cpu += c.ended.cpuSeconds;
      cleanExit += c.ended.exited && c.ended.status == 0;
      bench::DropCheck drop = bench::CheckDropFile(c.call.dir + "/DOOR.SYS");
      // Every call lasted over a minute, so the minutes left must have gone down.
      ok += drop.whole && drop.rewritten && drop.minutesLeft >= 0 && drop.minutesLeft < 60;
    }
    for (const FloorCaller& f : floors_)
      floorUs.insert(floorUs.end(), f.echoUs.begin(), f.echoUs.end());
    double wall = static_cast<double>(finished_ - started_) / 1e9;
    auto max = [](const std::vector<double>& v) {
      return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    bench::Json out;
    out.Str("mode", "scale").Add("doors", static_cast<double>(callers_.size()));
    out.Add("idle", static_cast<double>(callers_.size()) - Players()).Add("seconds", wall);
    out.Add("idle_seconds", idleSeconds_);
    out.Add("idle_cpu_percent_of_core",
            100.0 * static_cast<double>(idleCpuNs_) / 1e9 / idleSeconds_);
    out.Add("idle_wakeups_per_s", static_cast<double>(idleWakeups_) / idleSeconds_);
    out.Add("players_seconds", static_cast<double>(playersDone_ - started_) / 1e9);
    out.Add("answers", answers).Add("played_through", playedThrough);
    out.Add("clean_exit", cleanExit).Add("drop_ok", ok);
    out.Add("total_cpu_s", cpu).Add("cpu_percent_of_core", 100.0 * cpu / wall);
    out.Add("driver_cpu_s",
            static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6);
    out.Add("keys", static_cast<double>(all.size()));
    out.Add("p50_us", Percentile(all, 0.5)).Add("p99_us", Percentile(all, 0.99));
    out.Add("max_us", max(all));
    out.Add("floor_keys", static_cast<double>(floorUs.size()));
    out.Add("floor_p50_us", Percentile(floorUs, 0.5))
        .Add("floor_p99_us", Percentile(floorUs, 0.99));
    out.Add("floor_max_us", max(floorUs));
    out.Add("rss_kb_median", Percentile(rss, 0.5)).Add("rss_kb_max", max(rss));
    out.Add("private_kb_median", Percentile(privateKb, 0.5)).Add("private_kb_max", max(privateKb));
    out.Add("pss_kb_median", Percentile(pss, 0.5));
    return out;
  }

 private:
  int64_t HumanDelay() {
    return static_cast<int64_t>(std::uniform_int_distribution<int>(200, 500)(rng_)) * 1000000;
  }
  double Players() const {
    return static_cast<double>(
        std::count_if(callers_.begin(), callers_.end(), [](const Caller& c) { return c.player; }));
  }

  // The player's next key, typed a human's pause after the prompt came: a
  // category at the menu, an answer at a question.
  void Choose(Caller& c, bool atMenu, int64_t now) {
    c.key = atMenu ? static_cast<char>('1' + std::uniform_int_distribution<int>(0, 2)(rng_))
                   : static_cast<char>('A' + std::uniform_int_distribution<int>(0, 3)(rng_));
    c.stage = Caller::kKeyDue;
    c.dueNs = now + HumanDelay();
  }

  // Sends every key and Enter that is due; returns when the next one is.
  int64_t SendDue(int64_t next) {
    int64_t now = NowNs();
    for (Caller& c : callers_) {
      if ((c.stage == Caller::kKeyDue || c.stage == Caller::kEnterDue) && c.dueNs <= now) {
        c.call.rx.clear();
        if (c.stage == Caller::kKeyDue) {
          c.sentNs = NowNs();
          c.call.pty.Send(std::string(1, c.key));
          c.stage = Caller::kEcho;
        } else {
          c.call.pty.Send("\r");
          c.answered += c.inCategory;
          c.inCategory = true;
          c.stage = Caller::kPrompt;
        }
      }
      if ((c.stage == Caller::kKeyDue || c.stage == Caller::kEnterDue) && c.dueNs < next)
        next = c.dueNs;
    }
    for (FloorCaller& f : floors_) {
      if (!f.awaiting && f.dueNs <= now) {
        f.rx.clear();
        f.sentNs = NowNs();
        f.ref.pty.Send("x");
        f.awaiting = true;
      }
      if (!f.awaiting && f.dueNs < next) next = f.dueNs;
    }
    return next;
  }

  void FloorEcho(FloorCaller& f, int64_t readAt) {
    f.ref.pty.Drain(&f.rx);
    if (f.awaiting && !f.rx.empty() && f.rx.back() == 'x') {
      f.echoUs.push_back(static_cast<double>(readAt - f.sentNs) / 1000.0);
      f.awaiting = false;
      f.dueNs = readAt + HumanDelay();
    }
  }

  // What a player's door sent; true when the player has played through and
  // hung up.
  bool Read(Caller& c, int64_t readAt) {
    if (c.stage == Caller::kGone) return false;
    std::string& rx = c.call.rx;
    c.call.pty.Drain(&rx);
    if (!c.player) {
      rx.clear();
      return false;
    }
    if (c.stage == Caller::kEcho) {
      std::string want = std::string(1, c.key) + bench::kColorOff;
      if (rx.size() >= want.size() && rx.compare(rx.size() - want.size(), want.size(), want) == 0) {
        c.echoUs.push_back(static_cast<double>(readAt - c.sentNs) / 1000.0);
        rx.clear();
        c.stage = Caller::kEnterDue;
        c.dueNs = readAt + HumanDelay();
      }
      return false;
    }
    if (c.stage != Caller::kPrompt) return false;
    size_t end = rx.rfind(bench::kPromptEnd);
    if (end == std::string::npos) return false;
    size_t menu = rx.rfind(bench::kMenuAt, end), quiz = rx.rfind(bench::kQuizAt, end);
    bool isMenu = menu != std::string::npos && (quiz == std::string::npos || menu > quiz);
    rx.clear();
    if (isMenu && c.inCategory) {  // back at the menu after the category's last question
      c.playedThrough = true;
      c.HangUp();
      return true;
    }
    Choose(c, isMenu, readAt);
    return false;
  }

  // A door that ended on its own (it should not) stops being waited for;
  // returns how many players did.
  int ReapEndedEarly() {
    int players = 0;
    for (Caller& c : callers_) {
      if (c.stage == Caller::kGone || c.reaped || !bench::TryReap(c.call.pid, &c.ended)) continue;
      c.reaped = true;
      lines_.Remove(c.call.pty.master);
      c.call.pty.HangUp();
      c.stage = Caller::kGone;
      players += c.player;
    }
    return players;
  }

  const bench::ToolOptions& o_;
  std::mt19937 rng_{20240314};
  std::vector<Caller> callers_;
  std::vector<FloorCaller> floors_;
  Lines lines_;
  int64_t started_ = 0, playersDone_ = 0, finished_ = 0;
  double idleSeconds_ = 0;
  int64_t idleCpuNs_ = 0, idleWakeups_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bench::ToolOptions o = bench::OptionsOrUsage(argc, argv, "DOORS IDLE SECONDS");
  int doors = static_cast<int>(o.Arg(0, 200, 1, 500));
  ScaleRun run(o, doors, static_cast<int>(o.Arg(1, 50, 0, doors)));
  run.StartFloors();
  run.StartDoors();
  run.ReachMenus();
  run.MeasureIdle(static_cast<int>(o.Arg(2, 20, 1, 300)));
  run.Play();
  run.EndCalls();
  run.Report().Print();
  return 0;
}
