#pragma once
// Reading the blank-separated words of a line of the league's own files
// (packets, the journal, the table).

#include <charconv>
#include <cstdint>
#include <string_view>

namespace vantrel {

// Cuts the next blank-separated word off `rest`.
inline std::string_view CutWord(std::string_view& rest) {
  size_t blank = rest.find(' ');
  std::string_view word = rest.substr(0, blank);
  rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  return word;
}

// True when `text` is a whole decimal number, left in `value`.
inline bool WholeInt(std::string_view text, int64_t* value) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace vantrel
