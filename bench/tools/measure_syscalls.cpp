// measure_syscalls KEYS: the system calls a door makes for each key echoed at
// its menu prompt, counted by strace over KEYS keys, on a pseudo-terminal
// (DOOR.SYS) beside poll_floor taking turns with it, then on a TCP socket
// (DOOR32.SYS) as a telnet BBS hands the line over.

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "door_call.h"
#include "echo_pair.h"

namespace bench = vantrel::bench;

namespace {

// strace counting the system calls of one running process until Stop.
class SyscallCount {
 public:
  SyscallCount(pid_t pid, const std::string& out) : file_(out) {
    ::unlink(file_.c_str());
    tracer_ = ::fork();
    if (tracer_ < 0) bench::Die("fork");
    if (tracer_ == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string p = std::to_string(pid);
      ::execlp("strace", "strace", "-c", "-f", "-q", "-o", file_.c_str(), "-p", p.c_str(),
               static_cast<char*>(nullptr));
      _exit(127);
    }
    // Attached once the kernel names a tracer for the process.
    int64_t deadline = bench::NowNs() + 5000000000LL;
    std::string status = "/proc/" + std::to_string(pid) + "/status";
    while (bench::NowNs() < deadline) {
      if (bench::StatusField(bench::ReadFile(status), "TracerPid:") != 0) {
        ::usleep(50000);
        return;
      }
      ::usleep(2000);
    }
    bench::Fail("strace did not attach (is strace installed?)");
  }
  // Detaches and returns the number of system calls counted.
  double Stop() {
    ::kill(tracer_, SIGINT);
    bench::Reap(tracer_, 10000);
    // The summary's last line: "100.00  seconds  usecs/call  calls  [errors]  total".
    std::string text = bench::ReadFile(file_);
    size_t at = text.rfind("total");
    size_t start = text.rfind('\n', at);
    if (at == std::string::npos || start == std::string::npos)
      bench::Fail("no strace summary in " + file_);
    std::vector<std::string> words;
    std::string w;
    for (char c : text.substr(start + 1, at - start - 1) + " ") {
      if (c != ' ') {
        w += c;
      } else if (!w.empty()) {
        words.push_back(w);
        w.clear();
      }
    }
    if (words.size() < 4) bench::Fail("strace summary not understood in " + file_);
    return std::atof(words[3].c_str());
  }

 private:
  std::string file_;
  pid_t tracer_ = -1;
};

int Syscalls(const bench::ToolOptions& o, int keys) {
  bench::EchoPair pair(o, "syscalls", 300);
  SyscallCount door(pair.door.pid, o.work + "/strace-door.txt");
  SyscallCount floor(pair.floor.pid, o.work + "/strace-floor.txt");
  pair.TakeTurns(keys);
  double doorCalls = door.Stop(), floorCalls = floor.Stop();
  pair.HangUp();

  bench::SocketCall call;
  call.Start(o, bench::Folder(o, "syscalls-socket"));
  call.ReachMenu();
  ::usleep(300000);
  bench::EchoEnd onSocket;
  onSocket.fd = call.caller;
  onSocket.LearnReplies();
  SyscallCount socket(call.pid, o.work + "/strace-socket.txt");
  for (int i = 0; i < keys; ++i) onSocket.RoundTrip(i % 2);
  double socketCalls = socket.Stop();
  call.HangUp();
  bench::Ended end = bench::Reap(call.pid, 10000);

  bench::Json out;
  out.Str("mode", "syscalls").Add("keys", keys);
  out.Add("lost", pair.d.lost + pair.f.lost + onSocket.lost);
  out.Add("door_syscalls_per_key", doorCalls / keys);
  out.Add("socket_syscalls_per_key", socketCalls / keys);
  out.Add("floor_syscalls_per_key", floorCalls / keys);
  out.Flag("socket_clean_exit", end.exited && end.status == 0);
  out.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::ToolOptions o = bench::OptionsOrUsage(argc, argv, "KEYS");
  return Syscalls(o, static_cast<int>(o.Arg(0, 1000, 2, 100000)));
}
