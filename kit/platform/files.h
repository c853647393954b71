#pragma once
// Files as DOS found them: names that ignore case and "\" between folders.
// Every file is opened by the name as written, or when that exact name does
// not exist, by a case-insensitive match of each part of the path.
//
// Whatever a name points at, the door neither blocks on it, nor reads more
// of it than a file of its kind can hold, nor replaces anything but a
// regular file. Shared files are replaced whole (a new file renamed over the
// old one) and changed under an exclusive lock, so several nodes can use one
// folder. No operation here ever waits: a lock is only tried.
//
// Started as root, the door writes, creates, links, removes and locks with
// the rights of the user who could have named the file: the owner of the
// folder that holds the name (and of the folder of each symlink on the way
// to the file, and in a sticky folder the owner of the entry), or of the
// file whose contents named it. The first of them that is not root counts;
// the kernel then refuses what that user could not do (EACCES), so a
// symlink or path planted by the BBS user never makes root write a file of
// root's. Where all of them are root's, root writes as root.
//
// Every operation that can fail returns 0 when it succeeded and otherwise
// the errno that says why; FileErrorText gives the words for it.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vantrel {

// The most the door reads of a file, by what the file is for: far beyond any
// real one, and small enough that a wrong name (/dev/zero, a huge file)
// cannot exhaust memory.
constexpr size_t kSmallFileLimit = size_t{1} << 20;   // drop files, records, configuration, scores
constexpr size_t kLargeFileLimit = size_t{64} << 20;  // question and display files

// Errors the files layer reports beside the system's own meanings:
//   EOVERFLOW  the file is larger than the limit of its kind;
//   ENXIO      the name is a FIFO, socket, block device or other device the
//              door does not read or replace (a regular file is wanted).
// What the error means, in words: strerror, or the meanings above.
// Run as root, EACCES also says whose rights were lacking.
std::string FileErrorText(int err);

// The path with "\" turned into "/" and every part that does not exist as
// written matched case-insensitively in its folder (its lower-case spelling
// first, then one listing of the folder). Parts that match nothing are kept
// as written, so the result also names a file still to be created.
std::string ResolvePath(const std::string& path);

// The path from the root: a relative one is taken from the current folder.
std::string AbsolutePath(const std::string& path);

// True when the path names a regular file (through any symlinks).
bool FileExists(const std::string& path);

// True when the path names the null device (/dev/null or a node like it).
bool IsNullDevice(const std::string& path);

// Reads the whole file, at most `limit` bytes, without ever waiting: a
// regular file, or the null device as an empty one (the sysop's "no file").
// EISDIR for a folder, ENXIO for any other device, a FIFO or a socket,
// EOVERFLOW past the limit.
int ReadFile(const std::string& path, size_t limit, std::string* content);

// Replaces the file with `content`. A symlink is followed and the file it
// names is the one replaced, in its own folder. The new contents go into a
// new file beside it that is flushed to disk and renamed over the old one,
// so a reader sees the old file or the new one, never a part; it keeps the
// old file's owner and group where this process may set them, and its mode.
// Where the folder takes no new file but the file itself may be written, it
// is rewritten in place (written, flushed, cut to length). The null device
// takes the contents and discards them; a folder is EISDIR, any other
// device, FIFO or socket ENXIO, and neither is touched. A read-only file (no
// write permission for anyone, or none for this process) is not replaced:
// EACCES. Half-written copies that a killed writer left beside the file are
// removed: only those a writer of this door left (the mark TempName gives,
// a regular file of this user with one link, its writer's process gone).
// `namedBy`, when given, is the file whose contents named `path` (the score
// file for a bulletin): run as root, its owner's rights count too.
// Leftovers::kRemovedBefore leaves the half-written copies to a caller that
// removed them already (the drop file's go when the call starts, so that
// the write-back after a hang-up does not list the folder).
enum class Leftovers { kRemove, kRemovedBefore };
int ReplaceFile(const std::string& path, const std::string& content,
                const std::string& namedBy = {}, Leftovers leftovers = Leftovers::kRemove);

// Removes the half-written copies of the file at `path` (its symlinks
// followed) that killed writers of this door left beside it, as ReplaceFile
// does before it writes; nothing is said of a failure.
void RemoveLeftovers(const std::string& path);

// Appends the line to the file (created when missing) in one O_APPEND
// write, without any lock, so it never waits for another process: on a
// local file system lines from several processes never interleave. A write
// that fails part-way is taken back off while nothing follows it. The null
// device discards; any other file that is not a regular one is ENXIO.
int AppendLine(const std::string& path, const std::string& line);

int RemoveFile(const std::string& path, const std::string& namedBy = {});

// The name a replacement of `target` has while it is written: beside it, a
// dot, the target's name (cut so the whole stays within NAME_MAX), the mark
// ".vantrel-", the writer's process id, "-", eight hex digits and ".tmp":
// ".DOOR.SYS.vantrel-4242-0a1b2c3d.tmp". `nonce` gives the digits.
std::string TempName(const std::string& target, pid_t writer, unsigned nonce);

// The writer's process id when `entry`, a name in the target's folder, has
// the shape TempName gives for a file named `name`; 0 otherwise.
pid_t TempNameWriter(const std::string& entry, const std::string& name);

// An exclusive advisory lock on a lock file, held from a successful TryLock
// while the object lives. The kernel drops it when the holder dies, so a
// killed node never blocks others. Waiting for it is the caller's: between
// tries it sleeps on its clock.
class FileLock {
 public:
  explicit FileLock(std::string lockPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Tries once, without waiting: 0 when the lock is held (now or already),
  // EWOULDBLOCK while another process holds it, otherwise the errno of
  // opening the lock file. A lock file that exists but may not be written
  // (another user's) is locked all the same through a read-only descriptor.
  int TryLock();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace vantrel
