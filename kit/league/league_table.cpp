#include "kit/league/league_table.h"

#include <algorithm>
#include <charconv>

#include "kit/dropfiles/drop_rules.h"
#include "kit/league/league_words.h"

namespace vantrel {
namespace {

constexpr std::string_view kMagic = "QUILLORY-LEAGUE-TABLE 1";

std::string PlayerKey(const std::string& board, const std::string& name) {
  return board + '\t' + Upper(name);
}

bool Better(const LeaguePlayer& a, const LeaguePlayer& b) {
  if (a.points != b.points) return a.points > b.points;
  if (a.when != b.when) return a.when < b.when;
  if (a.board != b.board) return a.board < b.board;
  return a.name < b.name;
}

}  // namespace

int64_t LeagueTable::LastNumber(std::string_view board) const {
  int64_t last = 0;
  for (const LeagueApplied& a : applied)
    if (a.board == board) last = std::max(last, a.number);
  return last;
}

bool LeagueTable::WasApplied(std::string_view board, std::string_view hash) const {
  for (const LeagueApplied& a : applied)
    if (a.board == board && a.hash == hash) return true;
  return false;
}

void LeagueTable::SetApplied(const std::string& board, std::vector<LeagueApplied> packets) {
  std::erase_if(applied, [&](const LeagueApplied& a) { return a.board == board; });
  for (LeagueApplied& p : packets) applied.push_back(std::move(p));
}

std::string LeagueCurrentSeason(const LeagueTable& table, int64_t now) {
  std::string current = LeagueSeasonOf(now);
  if (!table.best.empty()) current = std::max(current, table.best.rbegin()->first);
  return current;
}

void LeagueKeepSeasons(LeagueTable& table, const std::string& current) {
  std::string previous = PreviousLeagueSeason(current);
  std::erase_if(table.best,
                [&](const auto& s) { return s.first != current && s.first != previous; });
}

bool LeagueEnterScore(LeagueTable& table, const std::string& current, const std::string& board,
                      const LeagueScore& score) {
  std::string season = LeagueSeasonOf(score.when);
  if (season < PreviousLeagueSeason(current)) return false;
  auto& players = table.best[season];
  LeaguePlayer entry{board, score.when, score.points, score.name};
  auto [it, added] = players.try_emplace(PlayerKey(board, score.name), entry);
  if (!added && (score.points > it->second.points ||
                 (score.points == it->second.points && score.when < it->second.when)))
    it->second = entry;
  return true;
}

std::vector<LeagueSeason> LeagueStandings(const LeagueTable& table, const std::string& current,
                                          const std::map<std::string, std::string>& boards) {
  std::vector<LeagueSeason> seasons;
  for (const std::string& id : {current, PreviousLeagueSeason(current)}) {
    LeagueSeason season{id, {}, {}};
    std::map<std::string, LeagueBoardTotal> totals;
    for (const auto& [board, name] : boards) totals[board] = {board, 0, 0, name};
    auto found = table.best.find(id);
    std::vector<LeaguePlayer> players;
    if (found != table.best.end()) {
      for (const auto& [key, p] : found->second) {
        LeagueBoardTotal& t = totals[p.board];
        if (t.board.empty()) t = {p.board, 0, 0, p.board};
        t.total += p.points;
        t.players += 1;
        players.push_back(p);
      }
    }
    size_t top = std::min(players.size(), kLeagueStandingsPlayers);
    std::partial_sort(players.begin(), players.begin() + static_cast<ptrdiff_t>(top), players.end(),
                      Better);
    players.resize(top);
    season.players = std::move(players);
    for (auto& [board, t] : totals) season.boards.push_back(t);
    std::stable_sort(
        season.boards.begin(), season.boards.end(),
        [](const LeagueBoardTotal& a, const LeagueBoardTotal& b) { return a.total > b.total; });
    if (season.boards.size() > kLeagueSeasonMaxBoards) season.boards.resize(kLeagueSeasonMaxBoards);
    seasons.push_back(std::move(season));
  }
  return seasons;
}

std::string LeagueTableText(const LeagueTable& t) {
  std::string text(kMagic);
  text += "\nstandings " + std::to_string(t.standingsNumber) + " " + std::to_string(t.standingsAt) +
          " " + (t.standingsPending ? "1" : "0") + "\njournal " + std::to_string(t.journalApplied) +
          "\n";
  if (!t.season.empty()) text += "current " + t.season + "\n";
  for (const LeagueApplied& a : t.applied)
    text += "applied " + a.board + " " + std::to_string(a.number) + " " + std::to_string(a.at) +
            " " + a.hash + "\n";
  for (const auto& [season, players] : t.best) {
    std::vector<const LeaguePlayer*> sorted;
    for (const auto& [key, p] : players) sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(),
              [](const LeaguePlayer* a, const LeaguePlayer* b) { return Better(*a, *b); });
    for (const LeaguePlayer* p : sorted)
      text += "best " + season + " " + p->board + " " + LeagueTimeText(p->when) + " " +
              std::to_string(p->points) + " " + p->name + "\n";
  }
  // The standings a member received, in the packet's own lines.
  LeaguePacket held;
  held.seasons = t.standings;
  std::string body = LeaguePacketBody(held);
  size_t seasons = body.find("\nseason ");
  if (seasons != std::string::npos) text += body.substr(seasons + 1);
  return text;
}

bool ParseLeagueTable(std::string_view text, LeagueTable* table, std::string* error) {
  LeagueTable t;
  std::vector<std::string> lines = SplitLines(text);
  size_t number = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // The received standings are read by the packet reader, as a packet.
  std::string standings;
  for (const std::string& line : lines) {
    ++number;
    if (number == 1) {
      if (line != kMagic) return fail("not a league table");
      continue;
    }
    std::string_view rest = line;
    std::string_view key = CutWord(rest);
    int64_t a = 0, b = 0, c = 0;
    if (key == "standings") {
      if (!WholeInt(CutWord(rest), &a) || !WholeInt(CutWord(rest), &b) || !WholeInt(rest, &c))
        return fail("bad line");
      t.standingsNumber = a;
      t.standingsAt = b;
      t.standingsPending = c != 0;
    } else if (key == "current") {
      if (!IsLeagueSeason(rest)) return fail("bad line");
      t.season = rest;
    } else if (key == "journal") {
      if (!WholeInt(rest, &t.journalApplied)) return fail("bad line");
    } else if (key == "applied") {
      LeagueApplied ap;
      ap.board = CutWord(rest);
      if (!IsLeagueBoardId(ap.board) || !WholeInt(CutWord(rest), &ap.number) ||
          !WholeInt(CutWord(rest), &ap.at) || rest.size() != 64)
        return fail("bad line");
      ap.hash = rest;
      t.applied.push_back(std::move(ap));
    } else if (key == "best") {
      std::string season(CutWord(rest));
      LeaguePlayer p;
      p.board = CutWord(rest);
      int64_t points = 0;
      if (!IsLeagueSeason(season) || !IsLeagueBoardId(p.board) ||
          !ParseLeagueTime(CutWord(rest), &p.when) || !WholeInt(CutWord(rest), &points) ||
          !IsLeaguePlayerName(rest) || points < 0 || points > kLeagueMaxGameScore)
        return fail("bad line");
      p.points = static_cast<int32_t>(points);
      p.name = rest;
      t.best[season][PlayerKey(p.board, p.name)] = std::move(p);
    } else if (key == "season" || key == "board" || key == "player") {
      standings += line + "\n";
    } else if (!line.empty()) {
      return fail("unknown line");
    }
  }
  if (number == 0) return fail("empty");
  if (!standings.empty()) {
    std::string packet =
        "QUILLORY-LEAGUE 1\nkind standings\nleague x\nfrom X\nto 1:1/1\nnumber 1\n"
        "made 1980-01-01T00:00:00Z\n" +
        standings + "signature " + std::string(86, 'A') + "==\n";
    LeaguePacketRead read;
    if (!ReadLeaguePacket(packet, &read)) return fail("standings: " + read.error);
    t.standings = std::move(read.packet.seasons);
  }
  *table = std::move(t);
  return true;
}

}  // namespace vantrel
