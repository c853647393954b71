// ConvertMarkup in bytes per second: the menu prompt (markup in every word),
// a question line without markup (the commonest text), and a long paragraph.

#include <benchmark/benchmark.h>

#include <string>

#include "kit/display/markup.h"
#include "kit/dropfiles/call_state.h"

namespace {

void Convert(benchmark::State& state, const std::string& text) {
  vantrel::CallState call;
  call.colorGraphics = true;
  for (auto _ : state) {
    vantrel::ConvertedText out = vantrel::ConvertMarkup(call, text, 15, 0, 0, false);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_ConvertMarkupPrompt(benchmark::State& state) {
  Convert(state, "Select ^1^, {2{, ~3~, `H` or |Q| to Quit: ");
}
BENCHMARK(BM_ConvertMarkupPrompt);

void BM_ConvertMarkupPlainLine(benchmark::State& state) {
  Convert(state, "Which planet in our solar system has the most known moons?");
}
BENCHMARK(BM_ConvertMarkupPlainLine);

void BM_ConvertMarkupParagraph(benchmark::State& state) {
  std::string text;
  while (text.size() < 4096)
    text += "The ^top ten^ scores go to the {bulletin{ and *~the score file~ at the end. ";
  Convert(state, text);
}
BENCHMARK(BM_ConvertMarkupParagraph);

}  // namespace
