#include "kit/bulletin/top_ten.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/bulletin/bulletin_layout.h"
#include "kit/bulletin/proper_name.h"
#include "kit/bulletin/score_file.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

constexpr off_t kDamagedBelow = 10;  // bytes; a shorter score file is recreated
constexpr size_t kBulletinLines = 14;

// A path written in the score file or passed in, taken relative to `folder`
// unless it starts at the root ("\" counts as on DOS).
std::string InFolder(const std::string& folder, const std::string& path) {
  if (folder.empty() || (!path.empty() && (path[0] == '/' || path[0] == '\\'))) return path;
  return folder + "/" + path;
}

Failure FileFailure(int err, const std::string& path, bool writing) {
  int code = ErrorCodeForErrno(err);
  // Writing creates a missing file, so a missing name there is a missing folder.
  if (writing && err == ENOENT) code = kErrPathNotFound;
  return Failure{code, 0, Notice::kNone, path + ": " + std::strerror(err)};
}

// The lock every node takes for a read-modify-write of the score file.
struct ScoreFileLock {
  explicit ScoreFileLock(const TopTenContext& ctx)
      : path(InFolder(ctx.folder, Trim(ctx.doorShortName) + ".LCK")),
        lock(path, ctx.lockTimeoutMs) {}

  std::optional<Failure> Missing(const TopTenContext& ctx) const {
    if (lock.Held()) return std::nullopt;
    // Another node holding the file is what DOS reported as a sharing
    // violation: "Permission denied".
    if (lock.Error() == ETIMEDOUT)
      return Failure{kErrPermissionDenied, 0, Notice::kNone,
                     path + ": still locked by another node after " +
                         std::to_string(ctx.lockTimeoutMs) + " ms"};
    return FileFailure(lock.Error(), path, true);
  }

  std::string path;
  FileLock lock;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return a == b;
}

// A file to be replaced, with what it held before so it can be put back.
struct Replacement {
  std::string path;
  std::string content;
  bool existed = false;
  std::string old;

  void PutBack() const {
    if (existed)
      ReplaceFile(path, old);
    else
      RemoveFile(path);
  }
};

// TopTenRead's work; the caller holds the lock.
TopTenResult ReadHeld(const TopTenContext& ctx, TopTenList* list) {
  std::string path = TopTenScoreFile(ctx);
  // Missing, or too short to be anything but damaged: a fresh list, written
  // whole so that no reader finds the file gone in between.
  if (FileSize(path) < kDamagedBelow) {
    if (int err = ReplaceFile(path, NewScoreFileText(ctx.doorShortName)))
      return FileFailure(err, path, true);
  }
  std::string text;
  int err = 0;
  if (!ReadWholeFile(path, &text, &err)) return FileFailure(err, path, false);
  list->scoreFilePath = path;
  if (TopTenResult failed = ParseScoreFile(text, list)) {
    failed->detail = path + ": " + failed->detail;
    return failed;
  }
  return std::nullopt;
}

// TopTenWrite's work; the caller holds the lock.
TopTenResult WriteHeld(const TopTenContext& ctx, const TopTenList& list) {
  std::string scorePath = TopTenScoreFile(ctx);
  std::string written = Trim(list.bulletinPath);
  if (written.empty())
    return Failure{kErrBadFileName, 0, Notice::kNone, scorePath + ": no bulletin path on line 1"};
  std::string plainPath = ResolvePath(InFolder(ctx.folder, written));
  std::string ansiPath = ResolvePath(InFolder(ctx.folder, AnsiBulletinPath(written)));
  // A bulletin written over the score file would destroy every score on it.
  if (SameFile(plainPath, scorePath) || SameFile(ansiPath, scorePath))
    return Failure{kErrBadFileName, 0, Notice::kNone,
                   scorePath + ": line 1 names the score file itself as a bulletin"};

  // The score file goes last, so that a bulletin that cannot be written
  // leaves the scores as they were.
  Replacement files[] = {
      {plainPath, PlainBulletinText(ctx.doorTitle, ctx.now, list.places), false, {}},
      {ansiPath, AnsiBulletinText(ctx.doorTitle, ctx.now, list.places), false, {}},
      {scorePath, ScoreFileText(list), false, {}},
  };
  for (Replacement& file : files) {
    int err = 0;
    file.existed = ReadWholeFile(file.path, &file.old, &err);
    if (!file.existed && err != ENOENT) return FileFailure(err, file.path, false);
  }
  for (size_t i = 0; i < std::size(files); ++i) {
    if (int err = ReplaceFile(files[i].path, files[i].content)) {
      Failure failed = FileFailure(err, files[i].path, true);
      while (i-- > 0) files[i].PutBack();
      return failed;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string TopTenScoreFile(const TopTenContext& ctx) {
  return ResolvePath(InFolder(ctx.folder, Trim(ctx.doorShortName) + ".BUL"));
}

TopTenResult TopTenRead(const TopTenContext& ctx, TopTenList* list) {
  ScoreFileLock held(ctx);
  if (TopTenResult failed = held.Missing(ctx)) return failed;
  return ReadHeld(ctx, list);
}

void TopTenEnter(TopTenPlaces& places, int32_t score, const std::string& userName) {
  std::string name = PrintableName(userName);
  const std::string key = Upper(name);
  size_t drop = places.size() - 1;
  for (size_t i = 0; i < places.size(); ++i) {
    if (Upper(PrintableName(places[i].name)) != key) continue;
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

TopTenResult TopTenAdd(const TopTenContext& ctx, int32_t score, const std::string& userName) {
  ScoreFileLock held(ctx);
  if (TopTenResult failed = held.Missing(ctx)) return failed;
  TopTenList list;
  if (TopTenResult failed = ReadHeld(ctx, &list)) return failed;
  TopTenEnter(list.places, score, userName);
  return WriteHeld(ctx, list);
}

TopTenResult TopTenWrite(const TopTenContext& ctx, const TopTenList& list) {
  ScoreFileLock held(ctx);
  if (TopTenResult failed = held.Missing(ctx)) return failed;
  return WriteHeld(ctx, list);
}

TopTenResult TopTenBulletinLines(const std::string& bulletinPath, std::vector<std::string>* lines,
                                 const std::string& folder) {
  std::string path = ResolvePath(InFolder(folder, Trim(bulletinPath)));
  std::string text;
  int err = 0;
  if (!ReadWholeFile(path, &text, &err)) return FileFailure(err, path, false);
  std::vector<std::string> all = SplitLines(text);
  if (all.size() < kBulletinLines)
    return Failure{kErrInputPastEnd, 0, Notice::kNone,
                   path + ": bulletin has " + std::to_string(all.size()) + " of 14 lines"};
  all.resize(kBulletinLines);
  *lines = std::move(all);
  return std::nullopt;
}

}  // namespace vantrel
