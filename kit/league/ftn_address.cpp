#include "kit/league/ftn_address.h"

#include <charconv>

namespace vantrel {
namespace {

// A decimal number 0 to 32767 up to the next of `stops`; advances `text`.
std::optional<int> Part(std::string_view& text, char stop) {
  size_t end = stop ? text.find(stop) : text.size();
  if (end == std::string_view::npos || end == 0 || end > 5) return std::nullopt;
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value);
  if (ec != std::errc() || ptr != text.data() + end || value > 32767) return std::nullopt;
  text.remove_prefix(stop && end < text.size() ? end + 1 : end);
  return value;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  FtnAddress a;
  auto zone = Part(text, ':');
  auto net = zone ? Part(text, '/') : std::nullopt;
  if (!net || *zone == 0 || *net == 0) return std::nullopt;
  bool point = text.find('.') != std::string_view::npos;
  auto node = Part(text, point ? '.' : 0);
  if (!node) return std::nullopt;
  a.zone = *zone;
  a.net = *net;
  a.node = *node;
  if (point) {
    auto p = Part(text, 0);
    if (!p) return std::nullopt;
    a.point = *p;
  }
  if (!text.empty()) return std::nullopt;
  return a;
}

std::string FtnAddressText(const FtnAddress& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point) text += "." + std::to_string(a.point);
  return text;
}

}  // namespace vantrel
