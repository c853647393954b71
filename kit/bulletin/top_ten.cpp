#include "kit/bulletin/top_ten.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/bulletin/bulletin_layout.h"
#include "kit/bulletin/proper_name.h"
#include "kit/bulletin/score_file.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

constexpr size_t kDamagedBelow = 10;  // bytes; a shorter score file is recreated
constexpr size_t kBulletinLines = 14;
constexpr int64_t kLockRetryMs = 10;  // between tries for a lock another node holds

// A path written in the score file or passed in, taken relative to `folder`
// unless it starts at the root ("\" counts as on DOS).
std::string InFolder(const std::string& folder, const std::string& path) {
  if (folder.empty() || (!path.empty() && (path[0] == '/' || path[0] == '\\'))) return path;
  return folder + "/" + path;
}

// Writing creates a missing file, so a missing name there is a missing folder.
Failure WriteFailure(int err, const std::string& path) {
  Failure failed = FailureFromErrno(err, path, 0);
  if (err == ENOENT) failed.code = kErrPathNotFound;
  return failed;
}

// Takes the lock, waiting on the context's clock while another node holds it.
int TakeLock(const TopTenContext& ctx, FileLock& lock) {
  int err = lock.TryLock();
  if (err != EWOULDBLOCK || !ctx.clock) return err;
  int64_t deadline = ctx.clock->MonotonicMs() + ctx.lockTimeoutMs;
  while ((err = lock.TryLock()) == EWOULDBLOCK) {
    int64_t now = ctx.clock->MonotonicMs();
    if (now >= deadline) break;
    ctx.clock->WaitUntil(std::min(deadline, now + kLockRetryMs), ctx.wake);
    if (ctx.afterWait) ctx.afterWait();
  }
  return err;
}

// The lock every node takes for a read-modify-write of the score file.
struct ScoreFileLock {
  explicit ScoreFileLock(const TopTenContext& ctx)
      : lock(InFolder(ctx.folder, Trim(ctx.doorShortName) + ".LCK")), err(TakeLock(ctx, lock)) {}

  MaybeFailure Missing(const TopTenContext& ctx) const {
    if (err == 0) return std::nullopt;
    // Another node holding the file is what DOS reported as a sharing
    // violation: "Permission denied".
    if (err == EWOULDBLOCK)
      return Failure{kErrPermissionDenied, 0, Notice::kNone,
                     lock.Path() + ": still locked by another node after " +
                         std::to_string(ctx.lockTimeoutMs) + " ms"};
    Failure failed = WriteFailure(err, lock.Path());
    failed.detail +=
        ": the lock file can be neither created nor read; give the door's user "
        "the right to create files in its folder, or to read it";
    return failed;
  }

  FileLock lock;
  int err;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return a == b;
}

// A file to be replaced, with what it held before so it can be put back.
// `namedBy` is the file whose line named it: a door run as root writes it
// with that file's owner's rights.
struct Replacement {
  std::string path;
  std::string content;
  std::string namedBy;
  bool existed = false;
  std::string old;

  int Write() const { return ReplaceFile(path, content, namedBy); }
  // 0 or the errno of the failed undo.
  int PutBack() const {
    return existed ? ReplaceFile(path, old, namedBy) : RemoveFile(path, namedBy);
  }
};

// TopTenRead's work; the caller holds the lock.
MaybeFailure ReadHeld(const TopTenContext& ctx, TopTenList* list) {
  std::string path = TopTenScoreFile(ctx);
  // Missing, or too short to be anything but damaged: a fresh list, written
  // whole so that no reader finds the file gone in between.
  std::string text;
  int err = ReadFile(path, kSmallFileLimit, &text);
  if (err == ENOENT || (err == 0 && text.size() < kDamagedBelow)) {
    text = NewScoreFileText(ctx.doorShortName);
    if ((err = ReplaceFile(path, text))) return WriteFailure(err, path);
  }
  if (err != 0) return FailureFromErrno(err, path, 0);
  list->scoreFilePath = path;
  if (MaybeFailure failed = ParseScoreFile(text, list)) {
    failed->detail = path + ": " + failed->detail;
    return failed;
  }
  return std::nullopt;
}

// TopTenWrite's work; the caller holds the lock.
MaybeFailure WriteHeld(const TopTenContext& ctx, const TopTenList& list) {
  std::string scorePath = TopTenScoreFile(ctx);
  std::string written = Trim(list.bulletinPath);
  if (written.empty())
    return Failure{kErrBadFileName, 0, Notice::kNone, scorePath + ": no bulletin path on line 1"};
  std::string plainPath = ResolvePath(InFolder(ctx.folder, written));
  std::string ansiPath = ResolvePath(InFolder(ctx.folder, AnsiBulletinPath(written)));
  // A plain bulletin of /dev/null is the sysop's "no bulletin": no ANSI one
  // appears beside it either.
  if (IsNullDevice(plainPath)) ansiPath = plainPath;
  // A bulletin written over the score file would destroy every score on it.
  if (SameFile(plainPath, scorePath) || SameFile(ansiPath, scorePath))
    return Failure{kErrBadFileName, 0, Notice::kNone,
                   scorePath + ": line 1 names the score file itself as a bulletin"};

  // The score file goes last, so that a bulletin that cannot be written
  // leaves the scores as they were.
  Replacement files[] = {
      {plainPath, PlainBulletinText(ctx.doorTitle, ctx.now, list.places), scorePath, false, {}},
      {ansiPath, AnsiBulletinText(ctx.doorTitle, ctx.now, list.places), scorePath, false, {}},
      {scorePath, ScoreFileText(list), {}, false, {}},
  };
  for (Replacement& file : files) {
    int err = ReadFile(file.path, kSmallFileLimit, &file.old);
    file.existed = err == 0;
    if (err != 0 && err != ENOENT) return FailureFromErrno(err, file.path, 0);
  }
  for (size_t i = 0; i < std::size(files); ++i) {
    if (int err = files[i].Write()) {
      Failure failed = WriteFailure(err, files[i].path);
      while (i-- > 0) {
        if (int undo = files[i].PutBack())
          failed.detail += "; " + files[i].path + " not put back: " + FileErrorText(undo);
      }
      return failed;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string TopTenScoreFile(const TopTenContext& ctx) {
  return ResolvePath(InFolder(ctx.folder, Trim(ctx.doorShortName) + ".BUL"));
}

MaybeFailure TopTenRead(const TopTenContext& ctx, TopTenList* list) {
  ScoreFileLock held(ctx);
  if (MaybeFailure failed = held.Missing(ctx)) return failed;
  return ReadHeld(ctx, list);
}

namespace {

// A name as a place holds it: printable, and cut to the width a bulletin row holds.
std::string PlaceName(const std::string& name) {
  return TrimRight(PrintableName(name).substr(0, kPlaceNameWidth));
}

}  // namespace

void TopTenEnter(TopTenPlaces& places, int32_t score, const std::string& userName) {
  std::string name = PlaceName(userName);
  const std::string key = Upper(name);
  size_t drop = places.size() - 1;
  for (size_t i = 0; i < places.size(); ++i) {
    // A long name stands cut in the list: compared cut, the caller is found.
    if (Upper(PlaceName(places[i].name)) != key) continue;
    if (places[i].score >= score) return;
    drop = i;
    break;
  }
  auto lower = std::find_if(places.begin(), places.end(),
                            [score](const TopTenPlace& p) { return p.score < score; });
  if (lower == places.end()) return;
  size_t at = static_cast<size_t>(lower - places.begin());
  // The caller's own place, or the tenth, makes room: it lies at or below `at`
  // because its score is lower than the new one.
  for (size_t i = drop; i > at; --i) places[i] = places[i - 1];
  places[at] = {score, name};
  ProperName(places[at].name);
}

MaybeFailure TopTenAdd(const TopTenContext& ctx, int32_t score, const std::string& userName) {
  ScoreFileLock held(ctx);
  if (MaybeFailure failed = held.Missing(ctx)) return failed;
  TopTenList list;
  if (MaybeFailure failed = ReadHeld(ctx, &list)) return failed;
  TopTenEnter(list.places, score, userName);
  return WriteHeld(ctx, list);
}

MaybeFailure TopTenWrite(const TopTenContext& ctx, const TopTenList& list) {
  ScoreFileLock held(ctx);
  if (MaybeFailure failed = held.Missing(ctx)) return failed;
  return WriteHeld(ctx, list);
}

namespace {

// The places of a new score file.
TopTenPlaces EmptyPlaces(const TopTenContext& ctx) {
  TopTenList fresh;
  ParseScoreFile(NewScoreFileText(ctx.doorShortName), &fresh);
  return fresh.places;
}

// "2027-01-02".
std::string IsoDate(const WallTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

}  // namespace

MaybeFailure TopTenReset(const TopTenContext& ctx, std::string* keptAs) {
  ScoreFileLock held(ctx);
  if (MaybeFailure failed = held.Missing(ctx)) return failed;
  std::string path = TopTenScoreFile(ctx);
  std::string old;
  int err = ReadFile(path, kSmallFileLimit, &old);
  if (err != 0 && err != ENOENT) return FailureFromErrno(err, path, 0);

  TopTenList list;
  list.scoreFilePath = path;
  ParseScoreFile(NewScoreFileText(ctx.doorShortName), &list);
  // Even a damaged score file says where the sysop wants the bulletins.
  std::vector<std::string> oldLines = SplitLines(old);
  if (!oldLines.empty() && !Trim(oldLines[0]).empty()) list.bulletinPath = oldLines[0];

  keptAs->clear();
  if (err == 0) {
    std::string copy = path + "." + IsoDate(ctx.now);
    for (int n = 2; FileExists(copy); ++n)
      copy = path + "." + IsoDate(ctx.now) + "-" + std::to_string(n);
    if (int e = ReplaceFile(copy, old)) return WriteFailure(e, copy);
    *keptAs = copy;
  }
  return WriteHeld(ctx, list);
}

MaybeFailure TopTenRemove(const TopTenContext& ctx, const std::string& userName, bool* removed) {
  *removed = false;
  ScoreFileLock held(ctx);
  if (MaybeFailure failed = held.Missing(ctx)) return failed;
  TopTenList list;
  if (MaybeFailure failed = ReadHeld(ctx, &list)) return failed;
  const std::string key = Upper(Trim(userName));
  auto found = std::find_if(list.places.begin(), list.places.end(),
                            [&key](const TopTenPlace& p) { return Upper(Trim(p.name)) == key; });
  if (found == list.places.end()) return std::nullopt;
  std::move(found + 1, list.places.end(), found);
  list.places.back() = EmptyPlaces(ctx).back();
  *removed = true;
  return WriteHeld(ctx, list);
}

MaybeFailure TopTenBulletinLines(const std::string& bulletinPath, std::vector<std::string>* lines,
                                 const std::string& folder) {
  std::string path = ResolvePath(InFolder(folder, Trim(bulletinPath)));
  std::string text;
  if (int err = ReadFile(path, kSmallFileLimit, &text)) return FailureFromErrno(err, path, 0);
  std::vector<std::string> all = SplitLines(text);
  if (all.size() < kBulletinLines)
    return Failure{kErrInputPastEnd, 0, Notice::kNone,
                   path + ": bulletin has " + std::to_string(all.size()) + " of 14 lines"};
  all.resize(kBulletinLines);
  *lines = std::move(all);
  return std::nullopt;
}

}  // namespace vantrel
