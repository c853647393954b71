#pragma once
// The top-ten list: the score file (short name + ".BUL") with the ten best
// final scores, and the plain and ANSI bulletins rewritten from it.
//
// Several nodes share one folder: every operation that touches the score file
// holds an exclusive lock on "<short name>.LCK" beside it for its whole run
// (waiting up to lockTimeoutMs for it, on the context's clock),
// and every file is replaced whole (a new file renamed over the old one), so a
// reader sees an old or a new file, never a part, and no entered score is lost.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/failure.h"
#include "kit/platform/clock.h"

namespace vantrel {

struct TopTenPlace {
  int32_t score = 0;
  std::string name;
};

using TopTenPlaces = std::array<TopTenPlace, 10>;

struct TopTenList {
  std::string scoreFilePath;  // as opened (folder joined, case resolved)
  std::string bulletinPath;   // line 1 of the score file, as the sysop wrote it
  TopTenPlaces places;        // best first
};

// What the operations need from the call and the world.
struct TopTenContext {
  std::string doorShortName;  // base of the file names, "QUILLOR"
  std::string doorTitle;      // bulletin heading, "QUILLORY"
  WallTime now;               // for "Last updated on"
  std::string folder;         // where the score file lives; empty: the current directory
  int lockTimeoutMs = 10000;  // how long to wait for another node's update
  // While another node holds the lock, the wait sleeps on this clock
  // (waking for what `wake` names) and calls `afterWait` after each sleep,
  // where the kit ends the call on a hang-up. Without a clock the lock is
  // tried once.
  Clock* clock = nullptr;
  unsigned wake = kWakeNone;
  std::function<void()> afterWait = nullptr;
};

// The score file's path: folder + trimmed short name + ".BUL", matched
// case-insensitively when a case variant exists.
std::string TopTenScoreFile(const TopTenContext& ctx);

// Reads the list, first creating a missing score file and recreating one
// under 10 bytes. Fails with 62 "Input Past End" below 11 lines.
MaybeFailure TopTenRead(const TopTenContext& ctx, TopTenList* list);

// Enters `score` for `userName` and rewrites all three files, as one step
// that no other node interleaves with. Control characters in the name are
// dropped; a caller already listed at least as high changes nothing but the
// "Last updated" line.
MaybeFailure TopTenAdd(const TopTenContext& ctx, int32_t score, const std::string& userName);

// Enters a score into the places: the caller's own place (names compared in
// upper case) is kept when it is at least as high, or else dropped; the new
// score goes below every equal one, the tenth place falls off, and only the
// new name is proper-cased. Control characters in the name are dropped.
void TopTenEnter(TopTenPlaces& places, int32_t score, const std::string& userName);

// Rewrites the plain bulletin (named by list.bulletinPath), the ANSI bulletin
// and the score file of `ctx` from `list`, in that order; on a failure the
// files already rewritten are put back, so all three stay as they were.
MaybeFailure TopTenWrite(const TopTenContext& ctx, const TopTenList& list);

// The sysop's fresh start: under the lock, the score file is kept as a dated
// copy beside it (*keptAs, the copy's path: score file + ".YYYY-MM-DD", with
// "-2", "-3" ... when that is taken) and the list starts again with ten
// empty places, the bulletin path of line 1 kept; the bulletins are rewritten.
MaybeFailure TopTenReset(const TopTenContext& ctx, std::string* keptAs);

// Takes the place of `userName` (compared in upper case, blanks around it
// ignored) out of the list under the lock: the places below move up, an
// empty place comes in tenth, and all three files are rewritten. *removed
// false, and nothing written, when no place holds the name.
MaybeFailure TopTenRemove(const TopTenContext& ctx, const std::string& userName, bool* removed);

// The first 14 lines of the plain bulletin at `bulletinPath` (line 1 of the
// score file; "\" and case as DOS would take them, relative to `folder`).
// Fails with 62 "Input Past End" below 14 lines.
MaybeFailure TopTenBulletinLines(const std::string& bulletinPath, std::vector<std::string>* lines,
                                 const std::string& folder = {});

}  // namespace vantrel
