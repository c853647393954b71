#include "kit/league/league_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/dropfiles/drop_rules.h"
#include "kit/league/league_crypto.h"
#include "kit/platform/files.h"

namespace vantrel {

std::string MakeLeagueKeyFile(const std::string& path, std::string* publicKeyText) {
  std::string secret, pub;
  LeagueKeyPair(&secret, &pub);
  std::string text = Base64Encode(secret) + "\n";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return AbsolutePath(path) + ": a key file is already there; it is kept";
    return AbsolutePath(path) + ": " + FileErrorText(errno);
  }
  // The mode asked for is cut by the umask only; a looser one is never set.
  ::fchmod(fd, 0600);
  ssize_t wrote = ::write(fd, text.data(), text.size());
  int err = wrote == static_cast<ssize_t>(text.size()) ? 0 : (wrote < 0 ? errno : ENOSPC);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  ::close(fd);
  if (err) {
    ::unlink(path.c_str());
    return AbsolutePath(path) + ": " + FileErrorText(err);
  }
  *publicKeyText = Base64Encode(pub);
  return "";
}

std::string ReadLeagueKeyFile(const std::string& path, std::string* secretKey) {
  std::string text;
  if (int err = ReadFile(path, 4096, &text)) return AbsolutePath(path) + ": " + FileErrorText(err);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!Base64Decode(Trim(text), kLeagueSecretKeyBytes, secretKey))
    return AbsolutePath(path) + ": not a league key (quillory --league keygen makes one)";
  return "";
}

}  // namespace vantrel
