#pragma once
// The league's packets: text files that carry a member's scores to the hub
// and the hub's standings back to each member, signed by their sender.
// docs/LEAGUE.md describes the format for other programs.
//
//   QUILLORY-LEAGUE 1                    magic and version
//   kind scores                          or "standings"
//   league Trivia Masters                the league's name
//   from A                               sending board's ID
//   to 21:1/100                          receiving board's FTN address
//   number 7                             the sender's packet number, rising
//   made 2027-01-02T10:35:00Z            when it was made (UTC)
//   score 2027-01-02T10:20:13Z 150 Jane Doe          (scores: one a game)
//   season 2027-01                                   (standings: current season,
//   board A 1500 12 Alpha BBS                          its boards, best first,
//   player A 2027-01-02T10:20:13Z 150 Jane Doe         its ten best players;
//   season 2026-12                                     then the previous one)
//   signature <base64 Ed25519 signature of every byte before this line>
//
// Lines end in LF. The reader trusts no length: every line, field and count
// is checked against a cap before it is used.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/league/ftn_address.h"

namespace vantrel {

// What one packet may hold at most.
constexpr size_t kLeaguePacketMaxBytes = 256 * 1024;
constexpr size_t kLeaguePacketMaxScores = 1000;
constexpr size_t kLeagueSeasonMaxBoards = 1000;
constexpr size_t kLeagueStandingsPlayers = 10;
constexpr size_t kLeagueTextMax = 60;  // league and board names

// The most one game can score: 10 points a right answer, each answer
// followed by a verdict of 2 seconds, in a call that lasts at most a day.
constexpr int32_t kLeagueMaxGameScore = 10 * (24 * 3600 / 2);

enum class LeaguePacketKind { kScores, kStandings };

struct LeagueScore {
  int64_t when = 0;  // seconds since 1970, UTC
  int32_t points = 0;
  std::string name;
};

struct LeaguePlayer {
  std::string board;
  int64_t when = 0;
  int32_t points = 0;
  std::string name;
  bool operator==(const LeaguePlayer&) const = default;
};

struct LeagueBoardTotal {
  std::string board;
  int64_t total = 0;
  int32_t players = 0;
  std::string name;
  bool operator==(const LeagueBoardTotal&) const = default;
};

struct LeagueSeason {
  std::string id;  // "2027-01"
  std::vector<LeagueBoardTotal> boards;
  std::vector<LeaguePlayer> players;
  bool operator==(const LeagueSeason&) const = default;
};

struct LeaguePacket {
  LeaguePacketKind kind = LeaguePacketKind::kScores;
  std::string league = {}, from = {};
  FtnAddress to = {};
  int64_t number = 0;
  int64_t made = 0;
  std::vector<LeagueScore> scores = {};    // kScores
  std::vector<LeagueSeason> seasons = {};  // kStandings: the current season, then the previous one
};

// The packet's text up to (not including) its signature line.
std::string LeaguePacketBody(const LeaguePacket& packet);

// The whole packet, signed with the raw secret key.
std::string SignedLeaguePacket(const LeaguePacket& packet, const std::string& secretKey);

// A packet as read: its fields, the bytes its signature covers and the raw
// signature; `error` says what is wrong when Read returns false.
struct LeaguePacketRead {
  LeaguePacket packet;
  std::string_view signedPart;
  std::string signature;
  std::string error;
};

// Reads a packet's text, checking its form, every field and every count:
// board IDs, names by the top ten's rules, scores as the game makes them
// (a multiple of 10, 0 to kLeagueMaxGameScore), times and season names.
// Does not check the signature (the sender's key is the caller's to find).
bool ReadLeaguePacket(std::string_view text, LeaguePacketRead* read);

// "2027-01-02T10:35:00Z" for seconds since 1970 (UTC), and back; false for
// any other form or an impossible date.
std::string LeagueTimeText(int64_t when);
bool ParseLeagueTime(std::string_view text, int64_t* when);

// The season ("2027-01", the calendar month in UTC) of a moment.
std::string LeagueSeasonOf(int64_t when);
// The season before "2027-01": "2026-12".
std::string PreviousLeagueSeason(const std::string& season);
bool IsLeagueSeason(std::string_view text);

// A board's ID: 1 to 8 ASCII letters or digits (taken in upper case).
bool IsLeagueBoardId(std::string_view id);
// A player's name as the top ten enters it: printable, trimmed, 1 to 42
// bytes and proper-cased.
bool IsLeaguePlayerName(std::string_view name);
// A league or board name: printable, trimmed, 1 to kLeagueTextMax bytes.
bool IsLeagueText(std::string_view text);

}  // namespace vantrel
