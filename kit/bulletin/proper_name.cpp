#include "kit/bulletin/proper_name.h"

#include <array>
#include <string_view>

namespace vantrel {
namespace {

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Roman numerals of a name's generation, as the first pass leaves them.
constexpr std::array<std::string_view, 3> kNumeralEndings = {" Ii", " Iii", " Iv"};

}  // namespace

void ProperName(std::string& name) {
  bool inRun = false;
  for (char& c : name) {
    bool letter = IsUpper(c) || IsLower(c);
    if (letter && !inRun && IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    if (letter && inRun && IsUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    inRun = letter;
  }

  bool numeral = false;
  for (std::string_view tail : kNumeralEndings) numeral = numeral || EndsWith(name, tail);
  // "Smith Iii" alone may be a surname; only a first name, a surname and a
  // numeral ("John Smith III") count as a generation.
  size_t firstBlank = name.find(' ');
  bool secondBlank =
      firstBlank != std::string::npos && name.find(' ', firstBlank + 1) != std::string::npos;
  if (!numeral || !secondBlank) return;
  for (size_t i = name.rfind(' ') + 1; i < name.size(); ++i)
    if (IsLower(name[i])) name[i] = static_cast<char>(name[i] - 'a' + 'A');
}

std::string PrintableName(const std::string& name) {
  std::string out;
  for (char c : name) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 32 && b != 127) out += c;
  }
  return out;
}

}  // namespace vantrel
