#include "kit/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vantrel {
namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name matches `name` ignoring case, or "" when none does.
std::string MatchInFolder(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string found;
  while (struct dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

}  // namespace

std::string ResolvePath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || Exists(p)) return p;

  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    pos = 1;
  }
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    std::string part = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!part.empty()) {
      std::string candidate = out + part;
      if (!Exists(candidate) && part != "." && part != "..") {
        // A name the door upper-cased is most often lower case on disk:
        // one look for that before the folder is listed.
        std::string lower = part;
        for (char& c : lower)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lower != part && Exists(out + lower)) {
          candidate = out + lower;
        } else {
          std::string match = MatchInFolder(out.empty() ? "." : out, part);
          if (!match.empty()) candidate = out + match;
        }
      }
      out = candidate;
    }
    if (slash == std::string::npos) break;
    if (!out.empty() && out.back() != '/') out += '/';
    pos = slash + 1;
  }
  return out;
}

namespace {

constexpr int kMaxLinks = 40;  // symlinks followed before ELOOP, as the kernel does

// The null device, wherever its node lives: what the sysop names for "none".
bool NullDevice(const struct stat& st) {
  return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
}

// Why a file of this type is not read or replaced; 0 for a regular file.
int RefusedType(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path ends at once its symlinks are followed; it need not exist.
int FollowLinks(const std::string& path, std::string* target) {
  std::string p = path;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return 0;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) >= sizeof buf) return ENAMETOOLONG;
    std::string link(buf, static_cast<size_t>(n));
    p = link[0] == '/' ? link : FolderOf(p) + "/" + link;
  }
  return ELOOP;
}

// Reads what the descriptor gives, up to `limit` bytes; more is EOVERFLOW.
// Reads into the string's spare room (a caller that knows the size reserves
// it), and through a small buffer only when there is none: a start-up
// reading a few small files touches no stack pages it would not otherwise.
int ReadUpTo(int fd, size_t limit, std::string* content) {
  for (;;) {
    size_t had = content->size();
    size_t room = limit - std::min(limit, had) + 1;
    size_t spare = content->capacity() - had;
    ssize_t n;
    if (spare >= 512) {
      size_t want = std::min(room, spare);
      content->resize(had + want);  // within the capacity: no new allocation
      n = ::read(fd, content->data() + had, want);
      content->resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    } else {
      char buf[4096];
      n = ::read(fd, buf, std::min(sizeof buf, room));
      if (n > 0) content->append(buf, static_cast<size_t>(n));
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (content->size() > limit) return EOVERFLOW;
  }
}

// The rights a write has. Run as root, they are those of the first user
// other than root who could have named the file (see files.h), set for the
// file system alone (setfsuid, setfsgid, no supplementary groups) while the
// object lives; otherwise the process's own.
class WriteRights {
 public:
  WriteRights(const std::string& path, const std::string& namedBy) {
    uid_ = ::geteuid();
    if (uid_ != 0) return;
    uid_t owner = 0;
    gid_t group = 0;
    if (!namedBy.empty()) {
      Consider(namedBy, &owner, &group);
      Consider(FolderOf(namedBy), &owner, &group);
    }
    ConsiderWay(path, &owner, &group);
    if (owner == 0) return;
    int count = ::getgroups(0, nullptr);
    if (count > 0) {
      groups_.resize(static_cast<size_t>(count));
      count = ::getgroups(count, groups_.data());
      groups_.resize(static_cast<size_t>(std::max(count, 0)));
    }
    savedGid_ = ::getegid();
    switched_ = true;
    ::setgroups(0, nullptr);
    ::setfsgid(group);
    ::setfsuid(owner);
    // setfsuid and setfsgid say nothing of a failure: ask what is in effect.
    bool took = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == owner &&
                static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == group;
    err_ = took ? 0 : EPERM;
    uid_ = owner;
  }
  ~WriteRights() {
    if (!switched_) return;
    ::setfsuid(0);
    ::setfsgid(savedGid_);
    [[maybe_unused]] int restored = ::setgroups(groups_.size(), groups_.data());
  }
  WriteRights(const WriteRights&) = delete;
  WriteRights& operator=(const WriteRights&) = delete;

  // 0, or EPERM where the rights could not be given up: nothing is written.
  int Err() const { return err_; }
  // The user whose files these rights write.
  uid_t Uid() const { return uid_; }

 private:
  // Takes the owner of `name` when none other than root has been found yet.
  static void Consider(const std::string& name, uid_t* owner, gid_t* group) {
    struct stat st;
    if (*owner != 0 || ::stat(name.c_str(), &st) != 0 || st.st_uid == 0) return;
    *owner = st.st_uid;
    *group = st.st_gid;
  }
  // The folder of the name, of each symlink on the way, and in a sticky
  // folder (where anyone may add names) the entry's own owner, as the
  // kernel's protected symlinks take it.
  static void ConsiderWay(const std::string& path, uid_t* owner, gid_t* group) {
    std::string p = path;
    for (int hops = 0; hops < kMaxLinks && *owner == 0; ++hops) {
      std::string folder = FolderOf(p);
      struct stat dir, entry;
      if (::stat(folder.c_str(), &dir) != 0) return;
      if (dir.st_uid != 0) {
        *owner = dir.st_uid;
        *group = dir.st_gid;
        return;
      }
      if (::lstat(p.c_str(), &entry) != 0) return;
      if ((dir.st_mode & S_ISVTX) && entry.st_uid != 0) {
        *owner = entry.st_uid;
        *group = entry.st_gid;
        return;
      }
      if (!S_ISLNK(entry.st_mode)) return;
      char buf[PATH_MAX];
      ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
      if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return;
      std::string link(buf, static_cast<size_t>(n));
      p = link[0] == '/' ? link : folder + "/" + link;
    }
  }

  uid_t uid_ = 0;
  bool switched_ = false;
  int err_ = 0;
  gid_t savedGid_ = 0;
  std::vector<gid_t> groups_;
};

constexpr char kTempMark[] = ".vantrel-";
constexpr char kTempEnd[] = ".tmp";
constexpr size_t kPidDigits = 10;   // the most a process id takes
constexpr size_t kNonceDigits = 8;  // hex
// What a temporary name adds to the target's name, at most.
constexpr size_t kTempExtra =
    1 + sizeof kTempMark - 1 + kPidDigits + 1 + kNonceDigits + sizeof kTempEnd - 1;
constexpr size_t kTempNameRoom = NAME_MAX - kTempExtra;

// The start every temporary name of a file named `name` has.
std::string TempPrefix(const std::string& name) {
  return "." + name.substr(0, kTempNameRoom) + kTempMark;
}

// Removes the replacements of `target` that a killed writer of this door
// left beside it: of TempName's shape, a regular file of the user these
// rights write as, with no other link. A writer that still runs keeps its
// own; anything else of that shape (a symlink, another user's file) stays.
void RemoveLeftoversOf(const std::string& target, uid_t uid) {
  std::string folder = FolderOf(target);
  std::string name = NameOf(target);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (struct dirent* e = ::readdir(d)) {
    pid_t writer = TempNameWriter(e->d_name, name);
    if (writer > 0 && writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH)
      stale.push_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& entry : stale) {
    std::string path = folder + "/" + entry;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        st.st_uid == uid)
      ::unlink(path.c_str());
  }
}

// The old file's owner and group on the replacement, as far as this process
// may give them: root gives both, another user at least a group it is in.
void KeepOwner(int fd, const struct stat& old) {
  if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
}

// The replacement's contents, owner and mode, flushed to disk.
int FillReplacement(int fd, const std::string& content, const struct stat* old) {
  int err = WriteAll(fd, content.data(), content.size());
  if (err == 0 && old) KeepOwner(fd, *old);
  if (err == 0 && ::fchmod(fd, old ? old->st_mode & 07777 : 0644) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  return err;
}

// The start of every nonce: differs between writers that start at once.
unsigned FirstNonce() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned>(ts.tv_nsec) ^ (static_cast<unsigned>(::getpid()) << 20);
}

// Tries names of TempName's shape for the writer beside `target` until
// `make` gives one a file: an existing entry of that name (EEXIST) moves on
// to the next nonce, up to 64 names; any other error ends the tries.
template <typename Make>
int NameTemp(const std::string& target, unsigned* nonce, std::string* tmp, Make make) {
  const pid_t self = ::getpid();
  int err = EEXIST;
  for (int tries = 0; tries < 64 && err == EEXIST; ++tries) {
    *tmp = TempName(target, self, (*nonce)++);
    err = make(*tmp) ? 0 : errno;
  }
  return err;
}

// Gives the unnamed file `fd` the name `tmp`. Linking the descriptor itself
// asks the least of the kernel; a process without the privilege that takes
// (before Linux 6.10) is refused, and links it through /proc instead.
bool LinkUnnamed(int fd, const std::string& tmp) {
  if (::linkat(fd, "", AT_FDCWD, tmp.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new file with `content` in the target's folder, renamed over the target.
int WriteBeside(const std::string& target, const std::string& content, const struct stat* old) {
  unsigned nonce = FirstNonce();
  std::string tmp;
  // An unnamed file first: a door killed while writing it leaves nothing.
  bool named = false;
  int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    int err = FillReplacement(fd, content, old);
    if (err == 0)
      named = NameTemp(target, &nonce, &tmp,
                       [fd](const std::string& name) { return LinkUnnamed(fd, name); }) == 0;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      if (named) ::unlink(tmp.c_str());
      return err;
    }
    // Without /proc, a kernel before 6.10 links an unnamed file only for a
    // privileged process: a named file is written instead.
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return errno;
  }
  if (!named) {
    if (int err = NameTemp(target, &nonce, &tmp, [&fd](const std::string& name) {
          fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
          return fd >= 0;
        }))
      return err;
    int err = FillReplacement(fd, content, old);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      ::unlink(tmp.c_str());
      return err;
    }
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return err;
  }
  return 0;
}

// Writes `content` over the file itself, as DOS did: where its folder takes
// no new file. What the file held is put back when the write fails.
//
// A kill can come between the write and the cut to length. A text shorter
// than the file goes out in the same write as a DOS end-of-file mark (a
// Ctrl-Z, then line feeds) up to the file's old length, so that a file left
// uncut reads as the new text to the door and to any reader that stops at
// the mark or reads its lines by number; only the cut takes the mark off.
int RewriteInPlace(const std::string& target, const std::string& content, const struct stat& old) {
  int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  if (err == 0 && (st.st_dev != old.st_dev || st.st_ino != old.st_ino)) err = EAGAIN;
  if (err == 0) err = RefusedType(st);
  std::string before;
  if (err == 0) err = ReadUpTo(fd, static_cast<size_t>(st.st_size), &before);
  auto writeOver = [fd, &before](const std::string& text) {
    std::string out = text;
    if (out.size() < before.size() && !out.empty() && out.back() == '\n') {
      out += '\x1a';
      out.resize(before.size(), '\n');
    }
    if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
    if (int e = WriteAll(fd, out.data(), out.size())) return e;
    if (::fsync(fd) != 0) return errno;
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
    return ::fsync(fd) != 0 ? errno : 0;
  };
  if (err == 0) {
    err = writeOver(content);
    if (err != 0) writeOver(before);
  }
  ::close(fd);
  return err;
}

}  // namespace

std::string FileErrorText(int err) {
  switch (err) {
    case EOVERFLOW: return "larger than any file of its kind can be";
    case ENXIO: return "not a regular file (a device, FIFO or socket)";
    case EACCES:
      if (::geteuid() == 0)
        return std::string(std::strerror(err)) +
               " (the door runs as root and writes with the rights of the owner of the folder "
               "that names the file)";
      return std::strerror(err);
    default: return std::strerror(err);
  }
}

std::string TempName(const std::string& target, pid_t writer, unsigned nonce) {
  char tail[64];
  std::snprintf(tail, sizeof tail, "%ld-%08x%s", static_cast<long>(writer), nonce, kTempEnd);
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  return folder + TempPrefix(NameOf(target)) + tail;
}

pid_t TempNameWriter(const std::string& entry, const std::string& name) {
  const std::string prefix = TempPrefix(name);
  const size_t tail = sizeof kTempEnd - 1;
  if (entry.size() < prefix.size() + 1 + 1 + kNonceDigits + tail ||
      entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - tail, tail, kTempEnd) != 0)
    return 0;
  std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - tail);
  size_t dash = middle.size() - kNonceDigits - 1;
  if (middle[dash] != '-' || dash == 0 || dash > kPidDigits ||
      middle.find_first_not_of("0123456789") != dash ||
      middle.find_first_not_of("0123456789abcdef", dash + 1) != std::string::npos)
    return 0;
  long pid = std::strtol(middle.c_str(), nullptr, 10);
  return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return path;
  return std::string(buf) + "/" + path;
}

bool IsNullDevice(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && NullDevice(st);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int ReadFile(const std::string& path, size_t limit, std::string* content) {
  content->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  bool none = err == 0 && NullDevice(st);
  if (err == 0 && !none) err = RefusedType(st);
  if (err == 0 && !none) {
    if (static_cast<uintmax_t>(st.st_size) > limit)
      err = EOVERFLOW;
    else
      content->reserve(static_cast<size_t>(st.st_size));
  }
  if (err == 0) err = ReadUpTo(fd, limit, content);
  ::close(fd);
  if (err != 0) content->clear();
  return err;
}

int ReplaceFile(const std::string& path, const std::string& content, const std::string& namedBy,
                Leftovers leftovers) {
  WriteRights rights(path, namedBy);
  if (int err = rights.Err()) return err;
  std::string target;
  if (int err = FollowLinks(path, &target)) return err;
  struct stat st;
  bool existed = ::stat(target.c_str(), &st) == 0;
  if (!existed && errno != ENOENT) return errno;
  if (existed) {
    if (NullDevice(st)) return 0;
    if (int refused = RefusedType(st)) return refused;
    // A read-only file stays as it is, as DOS's read-only attribute kept it:
    // the rename below would replace it all the same, even for root. The
    // check is made with the rights the write has (AT_EACCESS).
    if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return EACCES;
  }
  if (leftovers == Leftovers::kRemove) RemoveLeftoversOf(target, rights.Uid());
  int err = WriteBeside(target, content, existed ? &st : nullptr);
  if (existed && (err == EACCES || err == EPERM)) err = RewriteInPlace(target, content, st);
  return err;
}

void RemoveLeftovers(const std::string& path) {
  WriteRights rights(path, {});
  std::string target;
  if (rights.Err() == 0 && FollowLinks(path, &target) == 0) RemoveLeftoversOf(target, rights.Uid());
}

int AppendLine(const std::string& path, const std::string& line) {
  WriteRights rights(path, {});
  if (int err = rights.Err()) return err;
  int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  if (err == 0 && NullDevice(st)) {
    ::close(fd);
    return 0;
  }
  if (err == 0) err = RefusedType(st);
  if (err != 0) {
    ::close(fd);
    return err;
  }
  // One write: the kernel appends it whole, after any other node's line.
  ssize_t wrote;
  while ((wrote = ::write(fd, line.data(), line.size())) < 0 && errno == EINTR) {
  }
  if (wrote < 0) {
    err = errno;
  } else if (static_cast<size_t>(wrote) < line.size()) {
    // A full disk or the file-size limit cut it short; the rest fails with
    // the reason. The part is taken back off while it is still the end of
    // the file, so the log never ends in half a line.
    off_t end = ::lseek(fd, 0, SEEK_CUR);
    err = WriteAll(fd, line.data() + wrote, line.size() - static_cast<size_t>(wrote));
    if (err != 0 && end >= wrote && ::fstat(fd, &st) == 0 && st.st_size == end) {
      [[maybe_unused]] int cut = ::ftruncate(fd, end - wrote);
    }
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int RemoveFile(const std::string& path, const std::string& namedBy) {
  WriteRights rights(path, namedBy);
  if (int err = rights.Err()) return err;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

FileLock::FileLock(std::string lockPath) : path_(std::move(lockPath)) {}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

int FileLock::TryLock() {
  if (held_) return 0;
  if (fd_ < 0) {
    WriteRights rights(path_, {});
    if (int err = rights.Err()) return err;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      int writeErr = errno;
      if (writeErr != EACCES && writeErr != EPERM && writeErr != EROFS) return writeErr;
      // Another user's lock file (a run as root left it): flock takes an
      // exclusive lock through a descriptor opened only for reading too.
      fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) return errno == ENOENT ? writeErr : errno;
    }
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  held_ = true;
  return 0;
}

}  // namespace vantrel
