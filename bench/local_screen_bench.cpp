// LocalScreen::Write (the ANSI interpretation of the sysop's screen) in bytes
// per second: the shipped display files, which are colour art in code page
// 437, and plain text that scrolls.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/platform/local_screen.h"

namespace {

// The shipped display files, from the folder BENCH_DATA names (default "data").
std::string ShippedArt() {
  const char* env = std::getenv("BENCH_DATA");
  std::string dir = env ? env : "data";
  std::string all;
  for (const char* name :
       {"open.dat", "MENU.DAT", "1.DAT", "2.DAT", "3.DAT", "H.DAT", "HELP.DAT", "Q.DAT"}) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

void Interpret(benchmark::State& state, const std::string& bytes) {
  if (bytes.empty()) {
    state.SkipWithError("no display files (set BENCH_DATA)");
    return;
  }
  vantrel::LocalScreen screen;
  for (auto _ : state) {
    screen.Write(bytes);
    benchmark::DoNotOptimize(screen.At(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}

void BM_LocalScreenWriteArt(benchmark::State& state) {
  static const std::string art = ShippedArt();
  Interpret(state, art);
}
BENCHMARK(BM_LocalScreenWriteArt);

void BM_LocalScreenWriteText(benchmark::State& state) {
  std::string text;
  while (text.size() < 16384)
    text += "A plain line of text that scrolls up the window as it goes.\r\n";
  Interpret(state, text);
}
BENCHMARK(BM_LocalScreenWriteText);

}  // namespace
