#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vanguard::backend {

// One line of the public channel as its storage keeps it.
struct ChatLine {
  // Its place in the channel's one order: 1, 2, 3... with no gaps, the same on every node.
  int64_t seq = 0;
  std::string open_id;  // the sender's account
  std::string sender;   // the sender's chat identity
  std::string message;
  // The earlier line that this one pushes out of the kept history: the oldest, or the
  // sender's own oldest when the sender has its share kept already. 0: none.
  int64_t drops = 0;
};

// What one account may say: `burst` lines at once, then `per_second` more each second (a
// burst of 0 meters nothing); of the `kept_lines` lines kept for newcomers, at most
// `kept_per_account` are one account's (0: no share).
struct ChatAllowance {
  double burst = 0;
  double per_second = 0;
  size_t kept_lines = 50;
  size_t kept_per_account = 0;
};

enum class ChatAppendOutcome { kAppended, kTooOften };

// Takes a line into a kept history (oldest first) as its storage decided: what it drops
// goes, it joins at the end, and the history never holds more than `kept_lines`. Every
// node keeps its copy of the history this way, so they all hold the same lines.
inline void KeepChatLine(std::deque<ChatLine>& history, const ChatLine& line, size_t kept_lines) {
  if (line.drops != 0) {
    const auto dropped = std::find_if(history.begin(), history.end(),
                                      [&](const ChatLine& kept) { return kept.seq == line.drops; });
    if (dropped != history.end()) history.erase(dropped);
  }
  history.push_back(line);
  while (history.size() > kept_lines) history.pop_front();
}

// Where the public channel's lines go and come back from: one process's memory for a
// single node, or a database that every node of a cluster shares. An engine orders the
// lines (their seq), meters each account's allowance, decides the kept history, and feeds
// every line back to each node that listens, once and in order.
class ChatStorage {
 public:
  // Called with lines in seq order, one call at a time. `restart`: `lines` is the kept
  // history as it stands and none of it is new; the first call is one, and so is a call
  // after the feed lost lines it cannot get back (a node away for longer than the storage
  // keeps lines). Otherwise `lines` are new, each right after the one fed before it.
  using Feed = std::function<void(const std::vector<ChatLine>& lines, bool restart)>;

  virtual ~ChatStorage() = default;

  // Starts feeding `feed`; call once. The engine may call it from a thread of its own.
  virtual void Open(Feed feed) = 0;
  // Stops feeding: once it returns, the feed is not called again.
  virtual void Close() = 0;

  // Takes the line from that account (its seq and drops are the engine's to give) unless
  // the account has spent its allowance; it reaches the feeds of every node afterwards (an
  // engine in this process's memory feeds it before it returns; a database's, once it has
  // committed it). Throws StorageError when it cannot say.
  virtual ChatAppendOutcome Append(std::string_view open_id, std::string_view sender,
                                   std::string_view message) = 0;
};

}  // namespace vanguard::backend
