/*
 * Keeps the public chat's lines and per-account allowances in memory. Append meters the account,
 * numbers the line, picks the kept line it displaces, stores it and feeds it, all under one lock.
 * Open hands over the kept history under that same lock, so no line can fall between the history
 * and the live feed.
 */
#include "server/core/in_process_chat_storage.h"

#include <chrono>
#include <utility>
#include <vector>

namespace vanguard::backend {

InProcessChatStorage::InProcessChatStorage(const ChatAllowance& allowance)
    : allowance_(allowance), lines_(Rate{allowance.burst, allowance.per_second}) {}

void InProcessChatStorage::Open(Feed feed) {
  const std::lock_guard lock(mutex_);
  feed_ = std::move(feed);
  feed_({history_.begin(), history_.end()}, true);
}

void InProcessChatStorage::Close() {
  const std::lock_guard lock(mutex_);
  feed_ = nullptr;
}

ChatAppendOutcome InProcessChatStorage::Append(std::string_view open_id, std::string_view sender,
                                               std::string_view message) {
  const std::lock_guard lock(mutex_);
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // A refused line uses no seq and is neither kept nor fed.
  if (!lines_.Take(open_id, now)) return ChatAppendOutcome::kTooOften;
  ChatLine line{++last_seq_, std::string(open_id), std::string(sender), std::string(message), 0};
  if (allowance_.kept_per_account > 0) {
    size_t theirs = 0;
    for (const ChatLine& kept : history_) {
      if (kept.open_id != open_id) continue;
      if (theirs++ == 0) line.drops = kept.seq;
    }
    if (theirs < allowance_.kept_per_account) line.drops = 0;
  }
  if (line.drops == 0 && history_.size() >= allowance_.kept_lines && !history_.empty()) {
    line.drops = history_.front().seq;
  }
  KeepChatLine(history_, line, allowance_.kept_lines);
  if (feed_) feed_({line}, false);
  return ChatAppendOutcome::kAppended;
}

}  // namespace vanguard::backend
