#pragma once

#include <deque>
#include <mutex>

#include "server/core/rate_limiter.h"
#include "server/storage/chat_storage.h"

namespace vanguard::backend {

// The chat's storage for a backend that is the only one: the lines and the allowances live
// in this process's memory, as long as it runs, and each line is fed before Append returns.
class InProcessChatStorage final : public ChatStorage {
 public:
  explicit InProcessChatStorage(const ChatAllowance& allowance);

  void Open(Feed feed) override;
  void Close() override;
  ChatAppendOutcome Append(std::string_view open_id, std::string_view sender,
                           std::string_view message) override;

 private:
  ChatAllowance allowance_;
  // Held while a line is fed, so that the feed sees the lines one at a time, in seq order.
  std::mutex mutex_;
  Feed feed_;
  RateLimiter lines_;  // by open id
  std::deque<ChatLine> history_;
  int64_t last_seq_ = 0;
};

}  // namespace vanguard::backend
