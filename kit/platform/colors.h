#pragma once
// The PC's text colour numbers, by name.

namespace vantrel {

// The PC's text colours: foregrounds 0 to 15, backgrounds 0 to 7. A
// foreground plus kBlink blinks.
enum Color : int {
  kBlack = 0,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGray,
  kDarkGray,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};
constexpr int kBlink = 16;

}  // namespace vantrel
