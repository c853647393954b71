#pragma once
// league.cfg: the league this board plays in. Without the file the door
// has no league. One "key = value" a line, "#" starts a comment; an unknown
// key, a missing one or a bad value is an error that names the line.
//
// The league's files (journal, table, send state, bulletins) live in the
// folder that holds league.cfg, after symlinks: several node folders whose
// league.cfg links to one file share one league.

#include <string>
#include <string_view>
#include <vector>

#include "kit/league/ftn_address.h"

namespace vantrel {

constexpr const char* kLeagueConfigName = "league.cfg";

struct LeagueMember {
  std::string board;  // ID, upper case
  FtnAddress address;
  std::string publicKey;  // raw
  std::string name;
};

struct LeagueConfig {
  std::string folder;  // where the league's files live
  std::string league;
  std::string board;  // this board's ID, upper case
  std::string boardName;
  FtnAddress address, hub;
  std::string outbound, inbound;  // absolute
  std::string keyPath;            // absolute
  std::string hubKey;             // raw; on a member
  std::string membersPath;        // absolute; on the hub
  std::vector<LeagueMember> members;

  // The hub names its own address as `hub`.
  bool IsHub() const { return address == hub; }
  const LeagueMember* Member(std::string_view board) const;
};

// Reads league.cfg's text (`name` leads each error: "league.cfg:4: ...").
// Relative paths are taken from `folder`. The member list is not read yet.
bool ParseLeagueConfig(std::string_view text, const std::string& name, const std::string& folder,
                       LeagueConfig* config, std::string* error);

// Reads the hub's member list: one board a line, "ID ADDRESS PUBLIC-KEY
// NAME", "#" comments. IDs and addresses may not repeat, nor be the hub's.
bool ParseLeagueMembers(std::string_view text, const std::string& name, const LeagueConfig& hub,
                        std::vector<LeagueMember>* members, std::string* error);

enum class LeagueLoad { kNoLeague, kLoaded, kFailed };

// Finds league.cfg in `nodeFolder` (its own spelling or any case), reads it
// and, on the hub, its member list. `defaultBoardName` stands in for a
// missing board_name.
LeagueLoad LoadLeagueConfig(const std::string& nodeFolder, const std::string& defaultBoardName,
                            LeagueConfig* config, std::string* error);

}  // namespace vantrel
