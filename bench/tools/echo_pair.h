#pragma once
// Keys echoed one at a time: a line's replies to a typed "x" and to a
// backspace, learnt first, then round trips timed key by key; and the door
// settled at its menu prompt with poll_floor beside it, taking turns.

#include <poll.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "door_call.h"

namespace vantrel::bench {

inline const std::string kEchoKeys[2] = {"x", "\b"};

// One side of an echo measurement: the caller's end of a line (a pty master
// or a socket, non-blocking) and the round trips timed on it.
struct EchoEnd {
  int fd = -1;
  std::string rx;
  std::string reply[2];
  std::vector<double> us;
  int lost = 0;

  // Learns the whole reply to each key before any is timed.
  void LearnReplies() {
    for (int k = 0; k < 2; ++k) {
      rx.clear();
      SendAll(fd, kEchoKeys[k]);
      DrainFor(300);
      reply[k] = rx;
      if (reply[k].empty()) Fail("no echo to learn from");
    }
  }
  // Sends key k and waits for its whole echo; records the round trip, or a
  // key lost after two seconds.
  void RoundTrip(int k) {
    const std::string& want = reply[k];
    rx.clear();
    int64_t t0 = NowNs();
    SendAll(fd, kEchoKeys[k]);
    int64_t deadline = t0 + 2000000000LL;
    while (NowNs() < deadline) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 100);
      DrainInto(fd, &rx);
      if (rx.size() >= want.size() && rx.compare(rx.size() - want.size(), want.size(), want) == 0) {
        us.push_back(static_cast<double>(NowNs() - t0) / 1000.0);
        return;
      }
    }
    ++lost;
    DrainFor(100);
  }
  // Reads what arrives for `ms` milliseconds into rx.
  void DrainFor(int ms) {
    int64_t end = NowNs() + static_cast<int64_t>(ms) * 1000000;
    while (NowNs() < end) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, (end - NowNs()) / 1000000)));
      DrainInto(fd, &rx);
    }
  }
  Json Summary() const {
    double sum = 0;
    for (double v : us) sum += v;
    Json j;
    j.Add("keys", static_cast<double>(us.size()) + lost).Add("lost", lost);
    j.Add("p50_us", Percentile(us, 0.5)).Add("p99_us", Percentile(us, 0.99));
    j.Add("max_us", us.empty() ? 0 : *std::max_element(us.begin(), us.end()));
    j.Add("mean_us", us.empty() ? 0 : sum / static_cast<double>(us.size()));
    j.Add("reply_bytes", static_cast<double>(reply[0].size()));
    return j;
  }
};

// The door settled at its menu prompt and poll_floor beside it, each with
// its echo learnt: where the echo and system-call measurements start.
struct EchoPair {
  DoorCall door;
  Reference floor;
  EchoEnd d, f;

  EchoPair(const ToolOptions& o, const std::string& folder, int quietMs) {
    door.Start(o, Folder(o, folder));
    door.ReachMenu();
    Quiet(door.pty, quietMs, &door.rx);
    floor.Start({o.Floor(), "120"}, door.dir);
    d.fd = door.pty.master;
    f.fd = floor.pty.master;
    d.LearnReplies();
    f.LearnReplies();
  }
  // `keys` keys to each, taking turns key by key, so that both meet the same
  // load on the machine: "x" (echoed) and a backspace (rubbed out) in turn.
  void TakeTurns(int keys) {
    for (int i = 0; i < keys; ++i) {
      d.RoundTrip(i % 2);
      f.RoundTrip(i % 2);
    }
  }
  void HangUp() {
    door.pty.HangUp();
    floor.pty.HangUp();
    Reap(door.pid, 10000);
    Reap(floor.pid, 5000);
  }
};

}  // namespace vantrel::bench
