#include "game/node_init.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/platform/files.h"

using namespace vantrel;

namespace quillory {
namespace {

const char kConfigName[] = "door.cfg";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything under this name, in any case: a file, a folder, a symlink (also
// one that points nowhere).
bool Taken(const std::string& path) {
  struct stat st;
  return lstat(ResolvePath(path).c_str(), &st) == 0;
}

// What stands under a name --init keeps, when it is not a file the door can
// read: a symlink that points nowhere, or a folder. "" for a file.
std::string InTheWay(const std::string& path) {
  struct stat st;
  std::string found = ResolvePath(path);
  if (lstat(found.c_str(), &st) != 0) return "";
  if (S_ISLNK(st.st_mode) && stat(found.c_str(), &st) != 0) {
    char target[4096];
    ssize_t n = readlink(found.c_str(), target, sizeof target - 1);
    return "a symlink to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0) +
           ", which points nowhere";
  }
  if (S_ISDIR(st.st_mode)) return "a folder";
  return "";
}

// The line for a name already taken; a name the door cannot read as its file
// gets a warning on `err` too, since the door would then miss it.
void ReportKept(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string found = ResolvePath(path);
  std::string blocker = InTheWay(path);
  if (blocker.empty()) {
    out << "kept    " << found << " (already there)\n";
    return;
  }
  out << "kept    " << found << " (" << blocker << ")\n";
  err << "quillory: warning: " << found << " is " << blocker
      << ": the door cannot read it as its file; remove it and run --init again to have the "
         "shipped one\n";
}

// The regular files of a folder, sorted; subfolders (the samples) are left out.
std::vector<std::string> ShippedFiles(const std::string& dataDir) {
  std::vector<std::string> names;
  DIR* d = opendir(dataDir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    struct stat st;
    std::string name = e->d_name;
    if (name[0] == '.') continue;  // the repository's own files
    if (stat((dataDir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Writes a new file that must not exist yet (O_EXCL: a file or symlink put
// there meanwhile is left alone). Returns 0 or errno.
int CreateNew(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n < 0 ? errno : EIO;
      close(fd);
      unlink(path.c_str());
      return e;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) {
    int e = errno;
    unlink(path.c_str());
    return e;
  }
  return 0;
}

int MakeFolder(const std::string& dir) {
  std::string part;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    part = dir.substr(0, pos);
    if (part.empty() || IsDir(part)) continue;
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  return IsDir(dir) ? 0 : ENOTDIR;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  std::string base = cwd;
  std::string rest = path;
  while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
  if (rest == "." || rest.empty()) return base;
  return base + "/" + rest;
}

}  // namespace

std::vector<std::string> SharedDataCandidates() {
  std::vector<std::string> candidates;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string bin(exe, static_cast<size_t>(n));
    bin.erase(bin.rfind('/'));
    candidates.push_back(bin + "/" + QUILLORY_DATA_RELATIVE);
  }
  candidates.push_back(QUILLORY_DATA_SOURCE);
  candidates.push_back(QUILLORY_DATA_INSTALLED);
  return candidates;
}

std::string FindSharedData(const std::vector<std::string>& candidates) {
  for (const std::string& dir : candidates)
    if (FileExists(dir + "/quest1.dat") && FileExists(dir + "/MENU.DAT")) return dir;
  return "";
}

int InitNodeFolder(const std::string& dir, const std::string& dataDir, const std::string& dropFile,
                   std::ostream& out, std::ostream& err) {
  std::string node = Absolute(dir);
  while (node.size() > 1 && node.back() == '/') node.pop_back();
  if (int e = MakeFolder(node)) {
    err << "quillory: cannot make the folder " << node << ": " << std::strerror(e) << "\n";
    return 1;
  }
  int failed = 0;
  for (const std::string& name : ShippedFiles(dataDir)) {
    std::string target = node + "/" + name;
    if (Taken(target)) {
      ReportKept(target, out, err);
      continue;
    }
    std::string content;
    int e = ReadFile(dataDir + "/" + name, kLargeFileLimit, &content);
    if (e || (e = CreateNew(target, content))) {
      err << "quillory: cannot copy " << name << " into " << node << ": " << FileErrorText(e)
          << "\n";
      ++failed;
      continue;
    }
    out << "copied  " << target << "\n";
  }

  std::string config = node + "/" + kConfigName;
  std::string drop = dropFile.find('/') != std::string::npos ? dropFile : node + "/" + dropFile;
  if (Taken(config)) {
    ReportKept(config, out, err);
  } else {
    std::string text = drop + "\r\nMy BBS\r\nSam\r\nSysop\r\n";
    if (int e = CreateNew(config, text)) {
      err << "quillory: cannot write " << config << ": " << std::strerror(e) << "\n";
      ++failed;
    } else {
      out << "wrote   " << config << ": line 1 names the drop file " << drop
          << "; put your BBS's name and yours on lines 2 to 4\n";
    }
  }
  // The word LOCAL anywhere on the door's command line makes a local call.
  if (Upper(config).find("LOCAL") != std::string::npos)
    err << "quillory: warning: " << config << " has \"local\" in its path, and the door takes "
        << "LOCAL anywhere on its command line for a local test call: make the door folder "
        << "elsewhere\n";
  // The next steps as the sysop's guide gives them: the wrapper, one
  // configuration file per node, and the command a BBS entry runs.
  if (!failed)
    out << "Next, as the recipes in the sysop's guide (SYSOP.md) do it:\n"
        << "  cp " << dataDir << "/example/quillory.sh " << node << "/\n"
        << "  set DOOR=" << node << " in " << node << "/quillory.sh\n"
        << "  cp " << config << " " << node << "/node1.cfg   (one per node, line 1 naming the "
        << "node's drop file)\n"
        << "and let the BBS run: " << node << "/quillory.sh NODE [LINE [CONFIG]]\n"
        << "Without the wrapper, the BBS starts the door in " << node << " with: quillory "
        << config << "\n";
  return failed ? 1 : 0;
}

}  // namespace quillory
