#include "kit/league/league_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "kit/dropfiles/drop_rules.h"
#include "kit/league/league_crypto.h"
#include "kit/league/league_packet.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

std::string Upper8(std::string_view id) {
  std::string up(id);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return up;
}

std::string InFolder(const std::string& folder, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return folder + "/" + path;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct Key {
  const char* name;
  bool required;  // on every board (the role's own keys are checked after)
};

constexpr Key kKeys[] = {
    {"league", true},   {"board", true},    {"board_name", false}, {"address", true},
    {"hub", true},      {"outbound", true}, {"inbound", true},     {"key", false},
    {"hub_key", false}, {"members", false},
};

}  // namespace

const LeagueMember* LeagueConfig::Member(std::string_view id) const {
  for (const LeagueMember& m : members)
    if (m.board == id) return &m;
  return nullptr;
}

bool ParseLeagueConfig(std::string_view text, const std::string& name, const std::string& folder,
                       LeagueConfig* config, std::string* error) {
  LeagueConfig c;
  c.folder = folder;
  std::map<std::string, std::pair<std::string, size_t>> values;  // key -> value, line
  size_t number = 0;
  auto fail = [&](size_t line, const std::string& why) {
    *error = name + ":" + std::to_string(line) + ": " + why;
    return false;
  };
  for (const std::string& raw : SplitLines(text)) {
    ++number;
    std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail(number, "\"key = value\" expected");
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    bool known = false;
    for (const Key& k : kKeys) known = known || key == k.name;
    if (!known) return fail(number, "unknown key \"" + key + "\"");
    if (values.count(key)) return fail(number, "\"" + key + "\" given twice");
    if (value.empty()) return fail(number, "\"" + key + "\" has no value");
    values[key] = {value, number};
  }
  for (const Key& k : kKeys)
    if (k.required && !values.count(k.name))
      return fail(number, std::string("\"") + k.name + "\" is missing");
  auto value = [&](const char* key) { return values.count(key) ? values[key].first : ""; };
  auto lineOf = [&](const char* key) { return values.count(key) ? values[key].second : number; };

  c.league = value("league");
  if (!IsLeagueText(c.league))
    return fail(lineOf("league"), "the league's name must be printable, at most 60 characters");
  if (!IsLeagueBoardId(value("board")))
    return fail(lineOf("board"), "a board's ID is 1 to 8 letters or digits");
  c.board = Upper8(value("board"));
  c.boardName = values.count("board_name") ? value("board_name") : "";
  if (!c.boardName.empty() && !IsLeagueText(c.boardName))
    return fail(lineOf("board_name"), "a board's name must be printable, at most 60 characters");
  for (auto [key, into] : {std::pair{"address", &c.address}, std::pair{"hub", &c.hub}}) {
    auto parsed = ParseFtnAddress(value(key));
    if (!parsed)
      return fail(lineOf(key), "not an FTN address (zone:net/node or zone:net/node.point)");
    *into = *parsed;
  }
  c.outbound = InFolder(folder, value("outbound"));
  c.inbound = InFolder(folder, value("inbound"));
  c.keyPath = InFolder(folder, values.count("key") ? value("key") : "league.key");
  if (c.IsHub()) {
    if (values.count("hub_key")) return fail(lineOf("hub_key"), "the hub has no \"hub_key\"");
    if (!values.count("members")) return fail(number, "the hub needs \"members\"");
    c.membersPath = InFolder(folder, value("members"));
  } else {
    if (values.count("members")) return fail(lineOf("members"), "only the hub has \"members\"");
    if (!values.count("hub_key")) return fail(number, "a member needs \"hub_key\"");
    if (!Base64Decode(value("hub_key"), kLeaguePublicKeyBytes, &c.hubKey))
      return fail(lineOf("hub_key"), "not a public key (44 characters of base64)");
  }
  *config = std::move(c);
  return true;
}

bool ParseLeagueMembers(std::string_view text, const std::string& name, const LeagueConfig& hub,
                        std::vector<LeagueMember>* members, std::string* error) {
  std::vector<LeagueMember> list;
  size_t number = 0;
  auto fail = [&](const std::string& why) {
    *error = name + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  for (const std::string& raw : SplitLines(text)) {
    ++number;
    std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < 3) {
      size_t blank = line.find_first_of(" \t", at);
      if (blank == std::string::npos) break;
      words.push_back(line.substr(at, blank - at));
      at = line.find_first_not_of(" \t", blank);
    }
    if (words.size() < 3 || at == std::string::npos)
      return fail("\"ID ADDRESS PUBLIC-KEY NAME\" expected");
    LeagueMember m;
    if (!IsLeagueBoardId(words[0])) return fail("a board's ID is 1 to 8 letters or digits");
    m.board = Upper8(words[0]);
    auto address = ParseFtnAddress(words[1]);
    if (!address) return fail("not an FTN address");
    m.address = *address;
    if (!Base64Decode(words[2], kLeaguePublicKeyBytes, &m.publicKey))
      return fail("not a public key (44 characters of base64)");
    m.name = Trim(line.substr(at));
    if (!IsLeagueText(m.name))
      return fail("a board's name must be printable, at most 60 characters");
    if (m.board == hub.board || m.address == hub.address) return fail("that is the hub itself");
    for (const LeagueMember& other : list)
      if (other.board == m.board || other.address == m.address)
        return fail("board " + m.board + " or its address is listed twice");
    list.push_back(std::move(m));
  }
  *members = std::move(list);
  return true;
}

LeagueLoad LoadLeagueConfig(const std::string& nodeFolder, const std::string& defaultBoardName,
                            LeagueConfig* config, std::string* error) {
  std::string path =
      ResolvePath((nodeFolder.empty() ? std::string(".") : nodeFolder) + "/" + kLeagueConfigName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return LeagueLoad::kNoLeague;
  std::string text;
  if (int err = ReadFile(path, kSmallFileLimit, &text)) {
    *error = AbsolutePath(path) + ": " + FileErrorText(err);
    return LeagueLoad::kFailed;
  }
  char real[PATH_MAX];
  std::string folder =
      ::realpath(path.c_str(), real) ? FolderOf(real) : FolderOf(AbsolutePath(path));
  if (!ParseLeagueConfig(text, AbsolutePath(path), folder, config, error))
    return LeagueLoad::kFailed;
  if (config->boardName.empty())
    config->boardName = IsLeagueText(defaultBoardName) ? defaultBoardName : config->board;
  if (config->IsHub()) {
    std::string members;
    if (int err = ReadFile(config->membersPath, kSmallFileLimit, &members)) {
      *error = config->membersPath + ": " + FileErrorText(err);
      return LeagueLoad::kFailed;
    }
    if (!ParseLeagueMembers(members, config->membersPath, *config, &config->members, error))
      return LeagueLoad::kFailed;
  }
  return LeagueLoad::kLoaded;
}

}  // namespace vantrel
