#pragma once
// quillory --league send: the journal's new scores as signed packets to the
// hub, file attaches in the mailer's outbound.
//
// LEAGUE.SND in the league's folder keeps the last packet: its number, the
// journal entries it holds, when it was made and whether it is still on its
// way into the outbound. The state is written before the packet, so a send
// killed at any moment is finished by the next one with the same packet,
// byte for byte (Ed25519 signatures are deterministic), and the journal
// loses its entries only once their packet is in the outbound.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/league/league_run.h"

namespace vantrel {

constexpr const char* kLeagueSendStateName = "LEAGUE.SND";

struct LeagueSendState {
  int64_t number = 0;           // the last packet made
  int64_t first = 0, last = 0;  // the journal entries it holds
  int64_t made = 0;
  int64_t count = 0;     // scores in it
  bool pending = false;  // not yet known to be in the outbound
};

std::string LeagueSendStateText(const LeagueSendState& state);
bool ParseLeagueSendState(std::string_view text, LeagueSendState* state);

// Reads LEAGUE.SND (all zero when missing). "" or what went wrong.
std::string ReadLeagueSendState(const std::string& folder, LeagueSendState* state);

// The send; the exit code (0 also when there was nothing to send).
int LeagueSend(const LeagueRun& run);

}  // namespace vantrel
