#include "kit/league/league_bulletin.h"

#include <cstdio>

#include "kit/platform/colors.h"

namespace vantrel {
namespace {

constexpr size_t kWidth = 79;

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

std::string SeasonName(const std::string& id) {
  if (!IsLeagueSeason(id)) return id;
  return std::string(kMonths[std::stoi(id.substr(5, 2)) - 1]) + " " + id.substr(0, 4);
}

std::string Centred(const std::string& text) {
  std::string cut = text.substr(0, kWidth);
  return std::string((80 - cut.size()) / 2, ' ') + cut;
}

std::string Cut(const std::string& s, size_t width) {
  return s.size() > width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

std::string BoardName(const LeagueSeason& season, const std::string& board) {
  for (const LeagueBoardTotal& b : season.boards)
    if (b.board == board) return b.name;
  return board;
}

// "01-02-2027", the day the score was made (UTC).
std::string Day(int64_t when) {
  std::string t = LeagueTimeText(when);
  return t.substr(5, 2) + "-" + t.substr(8, 2) + "-" + t.substr(0, 4);
}

}  // namespace

std::vector<std::string> LeagueBulletinLines(const std::string& doorTitle,
                                             const std::string& league, const WallTime& now,
                                             const std::vector<LeagueSeason>& seasons) {
  std::vector<std::string> lines;
  const LeagueSeason empty;
  const LeagueSeason& current = seasons.empty() ? empty : seasons[0];
  char updated[64];
  std::snprintf(updated, sizeof updated, "last updated on %s at %02d:%02d", DateText(now).c_str(),
                now.hour, now.minute);
  lines.push_back(Centred(doorTitle + " League: " + league));
  lines.push_back(
      Centred((current.id.empty() ? "No season yet" : "Season " + SeasonName(current.id)) + ", " +
              updated));
  lines.push_back(std::string(kWidth, '='));
  for (size_t i = 0; i < kLeagueStandingsPlayers; ++i) {
    char place[8];
    std::snprintf(place, sizeof place, "%3zu. ", i + 1);
    if (i >= current.players.size()) {
      lines.push_back(std::string(place, 4));
      continue;
    }
    const LeaguePlayer& p = current.players[i];
    char score[16];
    std::snprintf(score, sizeof score, "%7d", p.points);
    lines.push_back(place + Cut(p.name, 30) + " " + Cut(BoardName(current, p.board), 22) + " " +
                    score + "  " + Day(p.when));
  }
  lines.push_back(std::string(kWidth, '-'));
  for (size_t i = 0; i < kLeagueBulletinBoards; ++i) {
    char head[8];
    std::snprintf(head, sizeof head, "%3zu. ", i + 1);
    if (i >= current.boards.size()) {
      lines.push_back(std::string(head, 4));
      continue;
    }
    const LeagueBoardTotal& b = current.boards[i];
    char tail[48];
    std::snprintf(tail, sizeof tail, " %4d player%s %10lld", b.players, b.players == 1 ? " " : "s",
                  static_cast<long long>(b.total));
    lines.push_back(head + Cut(b.name + " (" + b.board + ")", 50) + tail);
  }
  lines.push_back(std::string(kWidth, '='));
  std::string last = "Last season";
  if (seasons.size() > 1 && !seasons[1].id.empty()) {
    const LeagueSeason& previous = seasons[1];
    last += ", " + SeasonName(previous.id) + ": ";
    if (previous.players.empty()) {
      last += "no scores";
    } else {
      const LeaguePlayer& p = previous.players[0];
      last += p.name + " of " + BoardName(previous, p.board) + " with " + std::to_string(p.points);
      const LeagueBoardTotal& b = previous.boards[0];
      last += "; best board " + b.name + " with " + std::to_string(b.total);
    }
  } else {
    last += ": none yet";
  }
  lines.push_back(last.substr(0, kWidth));
  return lines;
}

int LeagueBulletinColour(size_t index) {
  if (index == 0) return kWhite;
  if (index == 1 || index == 20) return kLightGreen;
  if (index == 2 || index == 13 || index == 19) return kYellow;
  if (index == 3) return kLightRed;
  if (index < 13) return kLightCyan;
  return kLightMagenta;
}

std::string PlainLeagueBulletin(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string AnsiLeagueBulletin(const std::vector<std::string>& lines) {
  // PC colour numbers to the SGR sequence the top-ten bulletin uses.
  static const char* const kSgr[16] = {"0;30", "0;34", "0;32", "0;36", "0;31", "0;35",
                                       "0;33", "0;37", "1;30", "1;34", "1;32", "1;36",
                                       "1;31", "1;35", "1;33", "1;37"};
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // The rules in the PC's line-drawing characters, as the top ten draws them.
    if (!line.empty() && (line[0] == '=' || line[0] == '-') &&
        line.find_first_not_of(line[0]) == std::string::npos)
      line.assign(line.size(), line[0] == '=' ? '\xCD' : '\xC4');
    text += std::string("\x1b[") + kSgr[LeagueBulletinColour(i)] + ";40m" + line + "\r\n";
  }
  return text;
}

}  // namespace vantrel
