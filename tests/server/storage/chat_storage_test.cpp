// The chat's storage over each engine: the one order of the lines, the kept history every
// node agrees on, the allowance per account whichever node its lines come through, and a
// node that loses the database and catches up without a gap or a repeat.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/core/in_process_chat_storage.h"
#include "server/storage/postgres_chat_storage.h"
#include "support/postgres_test_database.h"

namespace vanguard::backend {
namespace {

using namespace std::chrono_literals;

enum class ChatEngine { kInProcess, kPostgres };

std::string ChatEngineName(const ::testing::TestParamInfo<ChatEngine>& info) {
  return info.param == ChatEngine::kInProcess ? "InProcess" : "Postgres";
}

// One node's view: what its feed was handed, and its copy of the kept history.
class Node {
 public:
  explicit Node(std::unique_ptr<ChatStorage> storage) : storage_(std::move(storage)) {
    storage_->Open([this](const std::vector<ChatLine>& lines, bool restart) {
      const std::lock_guard lock(mutex_);
      if (restart) {
        ++restarts_;
        history_.assign(lines.begin(), lines.end());
      } else {
        for (const ChatLine& line : lines) {
          fed_.push_back(line);
          KeepChatLine(history_, line, ChatAllowance{}.kept_lines);
        }
      }
      changed_.notify_all();
    });
    // A database's feed starts on a thread of its own: the node is open once it has the
    // history.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return restarts_ > 0; });
  }
  ~Node() { storage_->Close(); }

  ChatStorage& storage() { return *storage_; }

  // Waits (a few seconds at most) until `count` new lines were fed.
  std::vector<ChatLine> Fed(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return fed_.size() >= count; });
    return fed_;
  }
  std::vector<int64_t> FedSeqs(size_t count) {
    std::vector<int64_t> seqs;
    for (const ChatLine& line : Fed(count)) seqs.push_back(line.seq);
    return seqs;
  }
  std::vector<std::string> History() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> messages;
    for (const ChatLine& line : history_) messages.push_back(line.message);
    return messages;
  }
  int restarts() {
    const std::lock_guard lock(mutex_);
    return restarts_;
  }

 private:
  std::unique_ptr<ChatStorage> storage_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ChatLine> fed_;
  std::deque<ChatLine> history_;
  int restarts_ = 0;
};

class ChatStorageTest : public ::testing::TestWithParam<ChatEngine> {
 protected:
  void SetUp() override {
    if (GetParam() == ChatEngine::kPostgres) {
      database_ = std::make_unique<PostgresTestDatabase>();
      if (!database_->available()) GTEST_SKIP() << database_->why_not();
    }
  }

  // A node over the test's storage: for PostgreSQL a node of its own over the one database,
  // in-process the one storage there is (made on the first call).
  std::unique_ptr<Node> NewNode(const ChatAllowance& allowance) {
    if (GetParam() == ChatEngine::kInProcess) {
      return std::make_unique<Node>(std::make_unique<InProcessChatStorage>(allowance));
    }
    PgConnection::Settings settings;
    settings.uri = database_->uri();
    return std::make_unique<Node>(std::make_unique<PostgresChatStorage>(settings, allowance));
  }
  // As many nodes as the engine can have over one channel.
  size_t NodeCount() const { return GetParam() == ChatEngine::kInProcess ? 1 : 3; }

  std::unique_ptr<PostgresTestDatabase> database_;
};

INSTANTIATE_TEST_SUITE_P(Engines, ChatStorageTest,
                         ::testing::Values(ChatEngine::kInProcess, ChatEngine::kPostgres),
                         ChatEngineName);

TEST_P(ChatStorageTest, LinesFromEveryNodeReachEveryNodeInOneOrderWithoutGaps) {
  std::vector<std::unique_ptr<Node>> nodes;
  for (size_t i = 0; i < NodeCount(); ++i) nodes.push_back(NewNode({}));
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 50;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      Node& through = *nodes[static_cast<size_t>(t) % nodes.size()];
      const std::string account = "account-" + std::to_string(t);
      for (int i = 0; i < kLinesEach; ++i) {
        EXPECT_EQ(through.storage().Append(account, account + ",Name,1",
                                           "t" + std::to_string(t) + " " + std::to_string(i)),
                  ChatAppendOutcome::kAppended);
      }
    });
  }
  for (std::thread& sender : senders) sender.join();

  const size_t total = kThreads * kLinesEach;
  const std::vector<ChatLine> first = nodes[0]->Fed(total);
  ASSERT_EQ(first.size(), total);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].seq, static_cast<int64_t>(i + 1));
  std::vector<int> next(kThreads, 0);
  for (const ChatLine& line : first) {
    const int t = line.message[1] - '0';
    EXPECT_EQ(line.open_id, "account-" + std::to_string(t));
    EXPECT_EQ(line.message, "t" + std::to_string(t) + " " + std::to_string(next[t]++));
  }
  for (size_t n = 1; n < nodes.size(); ++n) {
    EXPECT_EQ(nodes[n]->FedSeqs(total), nodes[0]->FedSeqs(total)) << "node " << n;
    EXPECT_EQ(nodes[n]->Fed(total).back().message, first.back().message);
  }
}

TEST_P(ChatStorageTest, EveryNodeKeepsTheSameHistoryAndEachAccountOnlyItsShare) {
  ChatAllowance allowance;
  allowance.kept_per_account = 3;
  auto node = NewNode(allowance);
  // Ana speaks first, then Ben floods: Ben's own oldest make way, Ana's lines stay.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(node->storage().Append("ana", "ana,Ana,1", "ana " + std::to_string(i)),
              ChatAppendOutcome::kAppended);
  }
  for (int i = 0; i < 80; ++i) {
    ASSERT_EQ(node->storage().Append("ben", "ben,Ben,1", "ben " + std::to_string(i)),
              ChatAppendOutcome::kAppended);
  }
  node->Fed(82);
  const std::vector<std::string> expected{"ana 0", "ana 1", "ben 77", "ben 78", "ben 79"};
  EXPECT_EQ(node->History(), expected);

  if (GetParam() == ChatEngine::kInProcess) return;
  // Another node, which has no share, pushes the oldest out once 50 are kept; every node
  // holds the same history, the one that opens later too.
  auto plain = NewNode({});
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(plain->storage().Append("cy", "cy,Cy,1", "cy " + std::to_string(i)),
              ChatAppendOutcome::kAppended);
  }
  node->Fed(142);
  plain->Fed(60);
  ASSERT_EQ(plain->History().size(), ChatAllowance{}.kept_lines);
  EXPECT_EQ(plain->History().front(), "cy 10");
  EXPECT_EQ(node->History(), plain->History());
  auto later = NewNode({});
  EXPECT_EQ(later->History(), plain->History());
}

TEST_P(ChatStorageTest, AnAccountsAllowanceHoldsWhicheverNodeItsLinesComeThrough) {
  ChatAllowance allowance;
  allowance.burst = 3;
  allowance.per_second = 0.001;
  std::vector<std::unique_ptr<Node>> nodes;
  for (size_t i = 0; i < NodeCount(); ++i) nodes.push_back(NewNode(allowance));
  int appended = 0;
  for (int i = 0; i < 9; ++i) {
    Node& through = *nodes[static_cast<size_t>(i) % nodes.size()];
    if (through.storage().Append("ana", "ana,Ana,1", "line") == ChatAppendOutcome::kAppended) {
      ++appended;
    }
  }
  EXPECT_EQ(appended, 3);
  // Another account has an allowance of its own.
  EXPECT_EQ(nodes.back()->storage().Append("ben", "ben,Ben,1", "hi"), ChatAppendOutcome::kAppended);
  EXPECT_EQ(nodes[0]->Fed(4).size(), 4u);
}

TEST_P(ChatStorageTest, ANodeThatLosesTheDatabaseCatchesUpWithoutGapOrRepeat) {
  if (GetParam() != ChatEngine::kPostgres) GTEST_SKIP() << "only a shared database can be lost";
  auto listening = NewNode({});
  auto sending = NewNode({});
  ASSERT_EQ(sending->storage().Append("ana", "ana,Ana,1", "before"), ChatAppendOutcome::kAppended);
  ASSERT_EQ(listening->Fed(1).size(), 1u);
  std::atomic<bool> done{false};
  std::atomic<int> sent{1};
  std::thread sender([&] {
    while (!done) {
      if (sending->storage().Append("ana", "ana,Ana,1", "line " + std::to_string(sent.load())) ==
          ChatAppendOutcome::kAppended) {
        ++sent;
      }
      std::this_thread::sleep_for(2ms);
    }
  });
  // Every chat listener of the database is cut off, again and again, while lines go on.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(100ms);
    database_->Query(
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
        "WHERE application_name = 'vanguard-server-chat' AND datname = current_database()");
  }
  std::this_thread::sleep_for(100ms);
  done = true;
  sender.join();
  const std::vector<int64_t> seqs = listening->FedSeqs(static_cast<size_t>(sent.load()));
  ASSERT_EQ(seqs.size(), static_cast<size_t>(sent.load()));
  for (size_t i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], static_cast<int64_t>(i + 1));
  EXPECT_EQ(listening->restarts(), 1);  // the first feed only: nothing was lost
}

}  // namespace
}  // namespace vanguard::backend
