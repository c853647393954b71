#pragma once
// The sysop's two status rows, 24 and 25 of the local screen. Never sent to
// the caller.

namespace vantrel {

struct Kit;

// Recomputes the time figures; with the local display on, draws the status
// layout: who is on, the speed, the door, minutes used and left, the caller's
// counters and the time of day.
void StatusLine(Kit& kit);

// Shows the sysop's key legend on rows 24 and 25, or, when it is shown,
// brings back the status layout.
void SysopHelpLine(Kit& kit);

}  // namespace vantrel
