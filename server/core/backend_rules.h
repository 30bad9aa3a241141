#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "server/core/account_rules.h"
#include "server/core/rate_limiter.h"
#include "server/storage/chat_storage.h"

namespace vanguard {
class GameDefinitions;
}

namespace vanguard::backend {

// How much one account may say in the public chat. Its lines are metered by a token bucket
// shared by all of its connections: 5 lines at once, then one a second. A burst of 0 meters
// nothing.
struct ChatRules {
  Rate lines{5, 1.0};
  // Of the lines the channel keeps for newcomers, at most this many are one account's: its
  // next line pushes out its own oldest, so no one player can flush what others said.
  // 0: no share.
  size_t kept_lines_per_account = 10;
  // A member is let in by its session; this often its account is looked at again as it
  // speaks, so that a ban or a revoked session also silences a connection already open.
  std::chrono::seconds recheck{10};

  // What the chat's storage meters and keeps by.
  ChatAllowance Allowance() const {
    ChatAllowance allowance;
    allowance.burst = lines.burst;
    allowance.per_second = lines.per_second;
    allowance.kept_per_account = kept_lines_per_account;
    return allowance;
  }
};

// What a ranking report may claim.
//
// A party is checked against the game's content when there is one: at most five heroes that
// exist, none twice, awakening steps, levels and grades within what the content allows.
//
// A score may rise above the account's record (or above 0 at the account's creation) by at
// most `stage_burst` plus one stage for every `seconds_per_stage` since that record was
// reached. The fastest stage the game allows takes about eight seconds: a stage is at least
// five kills and a boss, each a fade of 0.7 s and a death of 2 s of game time (16.2 s), at a
// time scale of at most about 2 (the game-speed buff and every speed bonus of the content).
// Four seconds leaves twice that for what the estimate misses. 0 checks no rise.
// A report below the record leaves the record as it is: the ranking is of the highest stage.
struct RankingRules {
  std::shared_ptr<const GameDefinitions> content;  // none: parties are checked for shape only
  int64_t seconds_per_stage = 4;
  int64_t stage_burst = 10;
};

struct BackendRules {
  AccountRules accounts;
  ChatRules chat;
  RankingRules ranking;

  // Nothing metered and no rise checked: for a backend that serves one player on their own
  // device (the game's embedded one), where there is no one to protect from them.
  static BackendRules Lenient() {
    BackendRules rules;
    rules.chat.lines.burst = 0;
    rules.chat.kept_lines_per_account = 0;
    rules.ranking.seconds_per_stage = 0;
    return rules;
  }
};

}  // namespace vanguard::backend
