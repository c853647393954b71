#include "kit/league/league_packet.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "kit/bulletin/bulletin_layout.h"
#include "kit/bulletin/proper_name.h"
#include "kit/league/league_crypto.h"
#include "kit/league/league_words.h"

namespace vantrel {
namespace {

constexpr std::string_view kMagic = "QUILLORY-LEAGUE 1";
constexpr size_t kLineMax = 512;
constexpr int64_t kNumberMax = int64_t{1} << 53;

bool Printable(std::string_view s) {
  for (unsigned char c : s)
    if (c < 32 || c == 127) return false;
  return true;
}

bool Trimmed(std::string_view s) {
  return !s.empty() && s.front() != ' ' && s.back() != ' ';
}

template <typename Int>
bool Number(std::string_view text, Int low, Int high, Int* value) {
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
  Int v{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || v < low || v > high) return false;
  *value = v;
  return true;
}

bool Points(std::string_view text, int32_t* points) {
  return Number<int32_t>(text, 0, kLeagueMaxGameScore, points) && *points % 10 == 0;
}

std::string UpperId(std::string_view id) {
  std::string up(id);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return up;
}

// The packet's lines, one at a time; every line must end in LF.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool Next(std::string_view* line) {
    size_t end = rest_.find('\n');
    if (end == std::string_view::npos || end > kLineMax) {
      tooLong_ = std::min(end, rest_.size()) > kLineMax;
      return false;
    }
    *line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    ++number_;
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }
  size_t Number() const { return number_; }
  bool TooLong() const { return tooLong_; }
  size_t Offset(std::string_view whole) const { return whole.size() - rest_.size(); }

 private:
  std::string_view rest_;
  size_t number_ = 0;
  bool tooLong_ = false;
};

// "key value": the value of the expected key.
bool Field(std::string_view line, std::string_view key, std::string_view* value) {
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != ' ')
    return false;
  *value = line.substr(key.size() + 1);
  return true;
}

struct Reader {
  std::string_view text;
  LeaguePacketRead* read;
  Lines lines{text};
  std::string_view line;

  bool Fail(const std::string& why) {
    if (lines.TooLong()) {
      read->error = "line " + std::to_string(lines.Number() + 1) + ": longer than a line may be";
      return false;
    }
    read->error = "line " + std::to_string(lines.Number()) + ": " + why;
    return false;
  }

  bool Header(std::string_view key, std::string_view* value) {
    if (!lines.Next(&line)) return Fail("ends before \"" + std::string(key) + "\"");
    if (!Field(line, key, value)) return Fail("\"" + std::string(key) + "\" expected");
    return true;
  }

  bool Id(std::string_view key, std::string* id) {
    std::string_view value;
    if (!Header(key, &value)) return false;
    if (!IsLeagueBoardId(value)) return Fail("not a board ID");
    *id = UpperId(value);
    return true;
  }

  bool Score(std::string_view rest) {
    LeagueScore s;
    if (read->packet.scores.size() >= kLeaguePacketMaxScores) return Fail("too many scores");
    if (!ParseLeagueTime(CutWord(rest), &s.when)) return Fail("score: bad time");
    if (!Points(CutWord(rest), &s.points)) return Fail("score: not a score the game can make");
    if (!IsLeaguePlayerName(rest)) return Fail("score: not a player's name");
    s.name = rest;
    read->packet.scores.push_back(std::move(s));
    return true;
  }

  bool Season(std::string_view rest) {
    if (read->packet.seasons.size() >= 2) return Fail("more than two seasons");
    if (!IsLeagueSeason(rest)) return Fail("season: not a season");
    if (!read->packet.seasons.empty() && PreviousLeagueSeason(read->packet.seasons[0].id) != rest)
      return Fail("season: not the one before the first");
    read->packet.seasons.push_back(LeagueSeason{std::string(rest), {}, {}});
    return true;
  }

  bool Board(std::string_view rest) {
    if (read->packet.seasons.empty()) return Fail("board before any season");
    LeagueSeason& season = read->packet.seasons.back();
    if (season.boards.size() >= kLeagueSeasonMaxBoards) return Fail("too many boards");
    if (!season.players.empty()) return Fail("board after the players");
    LeagueBoardTotal b;
    std::string_view id = CutWord(rest);
    if (!IsLeagueBoardId(id)) return Fail("board: not a board ID");
    b.board = UpperId(id);
    if (!Number<int64_t>(CutWord(rest), 0, kNumberMax, &b.total)) return Fail("board: bad total");
    if (!Number<int32_t>(CutWord(rest), 0, 1 << 30, &b.players)) return Fail("board: bad count");
    if (!IsLeagueText(rest)) return Fail("board: bad name");
    b.name = rest;
    season.boards.push_back(std::move(b));
    return true;
  }

  bool Player(std::string_view rest) {
    if (read->packet.seasons.empty()) return Fail("player before any season");
    LeagueSeason& season = read->packet.seasons.back();
    if (season.players.size() >= kLeagueStandingsPlayers) return Fail("too many players");
    LeaguePlayer p;
    std::string_view id = CutWord(rest);
    if (!IsLeagueBoardId(id)) return Fail("player: not a board ID");
    p.board = UpperId(id);
    if (!ParseLeagueTime(CutWord(rest), &p.when)) return Fail("player: bad time");
    if (!Points(CutWord(rest), &p.points)) return Fail("player: not a score the game can make");
    if (!IsLeaguePlayerName(rest)) return Fail("player: not a player's name");
    p.name = rest;
    season.players.push_back(std::move(p));
    return true;
  }

  bool Run() {
    if (text.size() > kLeaguePacketMaxBytes) return Fail("larger than a packet may be");
    if (!lines.Next(&line) || line != kMagic) return Fail("not a league packet of version 1");
    LeaguePacket& p = read->packet;
    std::string_view value;
    if (!Header("kind", &value)) return false;
    if (value == "scores") {
      p.kind = LeaguePacketKind::kScores;
    } else if (value == "standings") {
      p.kind = LeaguePacketKind::kStandings;
    } else {
      return Fail("unknown kind");
    }
    if (!Header("league", &value)) return false;
    if (!IsLeagueText(value)) return Fail("bad league name");
    p.league = value;
    if (!Id("from", &p.from) || !Header("to", &value)) return false;
    auto to = ParseFtnAddress(value);
    if (!to) return Fail("bad address");
    p.to = *to;
    if (!Header("number", &value)) return false;
    if (!Number<int64_t>(value, 1, kNumberMax, &p.number)) return Fail("bad number");
    if (!Header("made", &value)) return false;
    if (!ParseLeagueTime(value, &p.made)) return Fail("bad time");
    for (;;) {
      size_t before = lines.Offset(text);
      if (!lines.Next(&line)) return Fail("ends before its signature");
      std::string_view rest = line;
      std::string_view key = CutWord(rest);
      bool ok = true;
      if (key == "signature") {
        read->signedPart = text.substr(0, before);
        if (!Base64Decode(rest, kLeagueSignatureBytes, &read->signature))
          return Fail("signature: not a signature");
        if (!lines.AtEnd()) return Fail("text after the signature");
        break;
      }
      if (p.kind == LeaguePacketKind::kScores && key == "score") {
        ok = Score(rest);
      } else if (p.kind == LeaguePacketKind::kStandings && key == "season") {
        ok = Season(rest);
      } else if (p.kind == LeaguePacketKind::kStandings && key == "board") {
        ok = Board(rest);
      } else if (p.kind == LeaguePacketKind::kStandings && key == "player") {
        ok = Player(rest);
      } else {
        return Fail("unknown line");
      }
      if (!ok) return false;
    }
    if (p.kind == LeaguePacketKind::kStandings && p.seasons.empty()) return Fail("no season");
    return true;
  }
};

}  // namespace

std::string LeaguePacketBody(const LeaguePacket& p) {
  std::string t;
  t.reserve(128 + p.scores.size() * 64);
  t += kMagic;
  t += "\nkind ";
  t += p.kind == LeaguePacketKind::kScores ? "scores" : "standings";
  t += "\nleague " + p.league + "\nfrom " + p.from + "\nto " + FtnAddressText(p.to) + "\nnumber " +
       std::to_string(p.number) + "\nmade " + LeagueTimeText(p.made) + "\n";
  for (const LeagueScore& s : p.scores)
    t += "score " + LeagueTimeText(s.when) + " " + std::to_string(s.points) + " " + s.name + "\n";
  for (const LeagueSeason& season : p.seasons) {
    t += "season " + season.id + "\n";
    for (const LeagueBoardTotal& b : season.boards)
      t += "board " + b.board + " " + std::to_string(b.total) + " " + std::to_string(b.players) +
           " " + b.name + "\n";
    for (const LeaguePlayer& pl : season.players)
      t += "player " + pl.board + " " + LeagueTimeText(pl.when) + " " + std::to_string(pl.points) +
           " " + pl.name + "\n";
  }
  return t;
}

std::string SignedLeaguePacket(const LeaguePacket& packet, const std::string& secretKey) {
  std::string body = LeaguePacketBody(packet);
  std::string signature = Base64Encode(LeagueSign(body, secretKey));
  return body + "signature " + signature + "\n";
}

bool ReadLeaguePacket(std::string_view text, LeaguePacketRead* read) {
  *read = LeaguePacketRead{};
  Reader reader{text, read, Lines(text), {}};
  return reader.Run();
}

std::string LeagueTimeText(int64_t when) {
  time_t t = static_cast<time_t>(when);
  struct tm tm {};
  if (!::gmtime_r(&t, &tm)) return "1970-01-01T00:00:00Z";
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

bool ParseLeagueTime(std::string_view text, int64_t* when) {
  // YYYY-MM-DDTHH:MM:SSZ, every digit where it belongs.
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  struct tm tm {};
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(5, 2) - 1;
  tm.tm_mday = num(8, 2);
  tm.tm_hour = num(11, 2);
  tm.tm_min = num(14, 2);
  tm.tm_sec = num(17, 2);
  if (tm.tm_year < 80 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59)
    return false;
  struct tm check = tm;
  time_t t = ::timegm(&check);
  // An impossible day (30 February) comes back as another one.
  if (check.tm_mday != tm.tm_mday || check.tm_mon != tm.tm_mon) return false;
  *when = static_cast<int64_t>(t);
  return true;
}

std::string LeagueSeasonOf(int64_t when) {
  return LeagueTimeText(when).substr(0, 7);
}

std::string PreviousLeagueSeason(const std::string& season) {
  if (!IsLeagueSeason(season)) return "";
  int year = std::stoi(season.substr(0, 4)), month = std::stoi(season.substr(5, 2));
  if (--month == 0) {
    month = 12;
    --year;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

bool IsLeagueSeason(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6})
    if (text[i] < '0' || text[i] > '9') return false;
  int month = (text[5] - '0') * 10 + (text[6] - '0');
  return month >= 1 && month <= 12 && text.substr(0, 4) >= "1980";
}

bool IsLeagueBoardId(std::string_view id) {
  if (id.empty() || id.size() > 8) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool IsLeaguePlayerName(std::string_view name) {
  if (name.size() > kPlaceNameWidth || !Trimmed(name) || !Printable(name)) return false;
  std::string proper(name);
  ProperName(proper);
  return proper == name;
}

bool IsLeagueText(std::string_view text) {
  return text.size() <= kLeagueTextMax && Trimmed(text) && Printable(text);
}

}  // namespace vantrel
