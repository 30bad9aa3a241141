#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/core/rate_limiter.h"

namespace vanguard::backend {

// What one account, and one client address, may cost the backend. The defaults suit a
// public server; each is a setting of vanguard-server.
struct AccountRules {
  // Sessions an account keeps; a login beyond them drops the oldest. The game logs in at
  // every start and resume, so only the latest few are ever used again.
  int64_t sessions_per_account = 10;

  // What one account may keep in the cloud storage: keys, and bytes of keys and values
  // together. A save that would grow past either is refused; one that does not grow
  // (rewriting a key with a value no longer) always goes through.
  int64_t stored_keys_per_account = 64;
  int64_t stored_bytes_per_account = 1024 * 1024;

  // The ranking tables accepted; empty: any (the game's own backend, which only the game
  // talks to).
  std::vector<std::string> ranking_tables;

  // Per client address (an IPv6 one by its /64, which one subscriber holds whole): logins,
  // and among them those that create an account. Requests from within the process (the
  // embedded backend) are not limited.
  Rate logins{30, 1.0};
  Rate new_accounts{10, 1.0 / 60};

  // Transfer codes: made per account in any hour, and tried per account (a burst, then a
  // few a minute), so that a code cannot be found by guessing.
  int64_t transfers_per_hour = 5;
  Rate transfer_tries{10, 1.0 / 60};
  int64_t transfer_seconds = 24 * 60 * 60;
};

}  // namespace vanguard::backend
