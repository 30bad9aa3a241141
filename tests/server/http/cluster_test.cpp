// Three vanguard-server programs over one PostgreSQL database, as a cluster runs them: the
// chat across the nodes, a coupon raced through all of them, a node killed under load, and
// the database stopped and started under load.
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/http_backend_client.h"
#include "support/postgres_test_cluster.h"
#include "support/postgres_test_database.h"
#include "support/raw_chat.h"
#include "support/server_program.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using backend::BackendReply;
using backend::HttpBackendClient;
using backend::HttpEndpoint;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr size_t kNodes = 3;

// A player as the tests hold one: the token goes with HTTP calls and opens chat connections, while
// openId and nickname make up the chat identity.
struct ClusterPlayer {
  std::string token;
  std::string openId;
  std::string nickname;
  // Builds the text a chat member joins with, which the tests also expect back as the sender of
  // its lines: open id "a1" and nickname "Pchat-0" give "a1,Pchat-0,1".
  std::string Identity() const { return openId + "," + nickname + ",1"; }
};

std::unique_ptr<HttpBackendClient> ClientOf(uint16_t port) {
  // The timeouts bound a call to a node that has stopped answering, so a writer thread gets its
  // result and can move on or stop.
  HttpBackendClient::Timeouts timeouts;
  timeouts.connect = 2s;
  timeouts.request = 5s;
  return std::make_unique<HttpBackendClient>(
      *HttpEndpoint::Parse("http://127.0.0.1:" + std::to_string(port)), timeouts);
}

class ClusterTest : public ::testing::Test {
 protected:
  // Three nodes over `uri`; every per-address limit off, as behind the balancer.
  void StartNodes(const std::string& uri) {
    // Each program gets a folder of its own but the same database, so whatever one node knows of
    // another's sessions, chat or saves has to come through that database.
    for (size_t i = 0; i < kNodes; ++i) {
      const std::filesystem::path dir = folder_ / ("node" + std::to_string(i));
      std::filesystem::create_directories(dir);
      nodes_.push_back(std::make_unique<ServerProgram>(dir));
      nodes_.back()->set_database(uri);
      ports_[i] = nodes_.back()->Start({"--max-connections-per-address", "0", "--login-burst", "0",
                                        "--account-burst", "0", "--db-connect-timeout", "1000"});
      // ASSERT leaves StartNodes alone, not the test that called it. Callers therefore wrap the
      // call in ASSERT_NO_FATAL_FAILURE, or they would go on with port 0. The program's output is
      // printed as the reason.
      ASSERT_NE(ports_[i], 0) << nodes_.back()->output();
    }
  }

  // Logs a new player in through the given node. The function returns a value, so it can't use
  // ASSERT: a refused login is recorded as a failure, and a token or open id absent from the reply
  // comes back empty.
  ClusterPlayer Login(size_t node, const std::string& device) {
    const std::string nickname = "P" + device;
    const BackendReply reply =
        ClientOf(ports_[node])
            ->Call("/login",
                   {{"device_id", device}, {"nickname", nickname}, {"language", "English"}}, "");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return {reply.body.value("token", ""), reply.body.value("open_id", ""), nickname};
  }

  // Declared before nodes_, so it is destroyed after them: the programs go first, then the folder
  // they were given.
  TempFolder folder_;
  std::vector<std::unique_ptr<ServerProgram>> nodes_;
  std::array<uint16_t, kNodes> ports_{};
};

class SharedDatabaseClusterTest : public ClusterTest {
 protected:
  void SetUp() override {
    // A machine without a usable PostgreSQL skips these tests instead of failing them, and the
    // reason is printed.
    if (!database_.available()) GTEST_SKIP() << database_.why_not();
    ASSERT_NO_FATAL_FAILURE(StartNodes(database_.uri()));
  }
  PostgresTestDatabase database_;
};

// What a chat client read: every line, as "sender|message".
std::vector<std::string> ReadLines(RawChat& chat, size_t count) {
  // Collects until at least `count` lines are in. One frame may carry several, so the result can
  // be longer than asked; it is shorter when no further frame comes, and the callers' comparisons
  // then fail.
  std::vector<std::string> lines;
  while (lines.size() < count) {
    const std::optional<json> frame = chat.ReadType("messages");
    if (!frame) break;
    for (const json& line : frame->at("lines")) {
      lines.push_back(line.value("sender", "") + "|" + line.value("message", ""));
    }
  }
  return lines;
}

TEST_F(SharedDatabaseClusterTest, ChatLinesThroughAnyNodeReachEveryMemberInOneOrder) {
  // Two members on each node; each says three lines at once with the others.
  std::vector<ClusterPlayer> players;
  std::vector<std::unique_ptr<RawChat>> chats;
  // Six players: 0 and 3 log in and listen on node 0, 1 and 4 on node 1, 2 and 5 on node 2.
  for (size_t i = 0; i < 2 * kNodes; ++i) {
    players.push_back(Login(i % kNodes, "chat-" + std::to_string(i)));
    chats.push_back(std::make_unique<RawChat>(ports_[i % kNodes], players.back().token));
    ASSERT_TRUE(chats.back()->Join(players.back().Identity())) << i;
  }
  constexpr int kLinesEach = 3;
  std::vector<std::thread> senders;
  std::vector<std::unique_ptr<RawChat>> sending;
  for (size_t i = 0; i < players.size(); ++i) {
    // The speaking connection goes to the node after the one that issued the token: player 2
    // listens on node 2 and speaks through node 0. This makes sessions as well as lines cross
    // nodes. All of these join before the first thread starts, so a failed ASSERT here leaves no
    // thread running.
    sending.push_back(std::make_unique<RawChat>(ports_[(i + 1) % kNodes], players[i].token));
    ASSERT_TRUE(sending.back()->Join(players[i].Identity()));
  }
  for (size_t i = 0; i < players.size(); ++i) {
    // The index is captured by copy because the loop goes on changing it while the thread runs.
    // The vectors are captured by reference, which holds since they no longer grow.
    senders.emplace_back([&, i] {
      for (int n = 0; n < kLinesEach; ++n) {
        sending[i]->Send(
            json{{"type", "publish"},
                 {"channel", "Channel 001"},
                 {"message", "line " + std::to_string(n) + " of " + std::to_string(i)}});
      }
    });
  }
  for (std::thread& sender : senders) sender.join();

  const size_t total = players.size() * kLinesEach;
  // With 6 players and 3 lines each, total is 18. Any interleaving of the senders is accepted from
  // the first member; what matters is that the other five read exactly the same one.
  const std::vector<std::string> order = ReadLines(*chats[0], total);
  ASSERT_EQ(order.size(), total);
  for (size_t i = 1; i < chats.size(); ++i) {
    EXPECT_EQ(ReadLines(*chats[i], total), order) << "member " << i << " on node " << i % kNodes;
  }
  // Each sender's lines in the order sent, under the identity its session holds.
  std::map<std::string, int> next;
  for (const std::string& line : order) {
    const std::string sender = line.substr(0, line.find('|'));
    const std::string index = line.substr(line.rfind(' ') + 1);
    const ClusterPlayer& player = players[std::stoul(index)];
    EXPECT_EQ(sender, player.Identity());
    EXPECT_EQ(line, sender + "|line " + std::to_string(next[index]++) + " of " + index);
  }
  // A newcomer on any node is handed the same history.
  for (size_t node = 0; node < kNodes; ++node) {
    // Joins while the earlier connections are still open, with a token issued by node 0, on each
    // node in turn. The 18 lines must come from history, as nothing is published after this join.
    RawChat late(ports_[node], players[0].token);
    const std::optional<json> history = late.Join(players[0].Identity(), 50);
    ASSERT_TRUE(history);
    std::vector<std::string> kept;
    for (const json& line : history->at("lines")) {
      kept.push_back(line.value("sender", "") + "|" + line.value("message", ""));
    }
    EXPECT_EQ(kept, order) << "node " << node;
  }
}

TEST_F(SharedDatabaseClusterTest, ACouponRacedThroughEveryNodeIsRedeemedExactlyItsUses) {
  // 24 players with two tries each make 48 requests for 5 uses, so most must be refused, and every
  // node sees some of the competition.
  constexpr int kUses = 5;
  constexpr size_t kPlayers = 24;
  std::filesystem::create_directories(folder_ / "admin");
  ServerProgram admin(folder_ / "admin");
  // The coupon is added by a separate run of the program against the same database, while the
  // nodes are already serving.
  ASSERT_EQ(admin.Run({"admin", "--db", database_.uri(), "coupon", "add", "RACE", "gem", "10",
                       "--uses", std::to_string(kUses)}),
            0)
      << admin.output();
  std::vector<ClusterPlayer> players;
  for (size_t i = 0; i < kPlayers; ++i)
    players.push_back(Login(i % kNodes, "racer-" + std::to_string(i)));
  // Each player tries twice at once, through two different nodes.
  std::mutex mutex;
  std::map<std::string, int> redeemed;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kPlayers; ++i) {
    for (size_t attempt = 0; attempt < 2; ++attempt) {
      threads.emplace_back([&, i, attempt] {
        // Player 5 tries through nodes 2 and 0. A guard held inside one node's memory could not
        // stop both from succeeding.
        const BackendReply reply = ClientOf(ports_[(i + attempt) % kNodes])
                                       ->Call("/coupon/use", {{"code", "RACE"}}, players[i].token);
        // Losing the race has to be an orderly refusal. A 500, or no answer at all, fails the test
        // even when the number of redemptions comes out right.
        EXPECT_TRUE(reply.status == 200 || reply.status == 400 || reply.status == 409)
            << reply.status << " " << reply.body;
        if (reply.status != 200) return;
        const std::lock_guard lock(mutex);
        ++redeemed[players[i].openId];
      });
    }
  }
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  // The map holds winners alone. Checking each count catches one player redeeming twice, which a
  // total of 5 could hide: 2+1+1+1 is also 5.
  for (const auto& [openId, times] : redeemed) {
    EXPECT_EQ(times, 1) << openId;
    total += times;
  }
  EXPECT_EQ(total, kUses);
}

// Writers that save through the nodes, each its own key with a rising number, and keep
// what was acknowledged. A writer whose node fails goes on through the next one: any node
// serves any session.
class Writers {
 public:
  // The ports are copied, but the players are kept by reference and must outlive this object. Both
  // counters get their full size here and are never resized, so each thread can use its own slot
  // by index.
  Writers(const std::array<uint16_t, kNodes>& ports, const std::vector<ClusterPlayer>& players)
      : ports_(ports),
        players_(players),
        acknowledged_(players.size(), 0),
        attempted_(players.size(), 0) {}

  void Start() {
    for (size_t i = 0; i < players_.size(); ++i) {
      threads_.emplace_back([this, i] { Write(i); });
    }
  }
  // Lets each writer finish the save it has in flight, then joins it. After this the counters are
  // final and can be compared with the database. Call it once.
  void Stop() {
    stopping_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

  // Acknowledged saves per node, and the statuses of the failed ones.
  std::array<int, kNodes> ByNode() {
    // Returns a copy, so a test can keep one as a snapshot and subtract it from a later one.
    const std::lock_guard lock(mutex_);
    return by_node_;
  }
  std::map<int, int> Failures() {
    const std::lock_guard lock(mutex_);
    return failures_;
  }
  int64_t acknowledged(size_t i) const { return acknowledged_[i]; }
  int64_t attempted(size_t i) const { return attempted_[i]; }
  int64_t total() const {
    int64_t sum = 0;
    for (int64_t n : acknowledged_) sum += n;
    return sum;
  }

 private:
  void Write(size_t i) {
    size_t node = i % kNodes;
    auto client = ClientOf(ports_[node]);
    while (!stopping_) {
      // The number is recorded as attempted before it is sent, so a save whose answer gets lost
      // still lies within the upper bound. A failed number isn't sent again: after a failed 7
      // comes 8, which keeps the values of a key rising.
      const int64_t n = attempted_[i] + 1;
      attempted_[i] = n;
      const BackendReply reply = client->Call(
          "/storage/save", {{"key", "k"}, {"value", std::to_string(n)}}, players_[i].token);
      // Taken after the call has returned, so that the saves themselves run in parallel across the
      // writers.
      const std::lock_guard lock(mutex_);
      if (reply.status == 200) {
        acknowledged_[i] = n;
        ++by_node_[node];
        continue;
      }
      ++failures_[reply.status];
      // Status 0 means no HTTP answer came. Other failures, such as 503, keep the writer on its
      // node, so that node's count can show its own recovery.
      if (reply.status == 0) {  // the node is gone: the next one
        node = (node + 1) % kNodes;
        client = ClientOf(ports_[node]);
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  std::array<uint16_t, kNodes> ports_;
  const std::vector<ClusterPlayer>& players_;
  std::vector<int64_t> acknowledged_;
  std::vector<int64_t> attempted_;
  // Atomic because the test's thread sets it while the writers read it.
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::array<int, kNodes> by_node_{};
  std::map<int, int> failures_;
  std::vector<std::thread> threads_;
};

// Every acknowledged save is there: each key holds its last acknowledged number, or one
// that was sent after it (a save whose answer was lost may have been done).
void ExpectEveryAcknowledgedWriteKept(uint16_t port, const std::vector<ClusterPlayer>& players,
                                      const Writers& writers) {
  auto client = ClientOf(port);
  for (size_t i = 0; i < players.size(); ++i) {
    const BackendReply reply = client->Call("/storage/load", {{"key", "k"}}, players[i].token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    // With 41 acknowledged and 42 attempted, 41 and 42 both pass. 40 would mean an acknowledged
    // save was lost, and 43 a value nobody sent. A missing value counts as 0, which fits a writer
    // with nothing acknowledged.
    const int64_t kept = std::stoll(reply.body.value("value", "0"));
    EXPECT_GE(kept, writers.acknowledged(i)) << "writer " << i;
    EXPECT_LE(kept, writers.attempted(i)) << "writer " << i;
  }
}

TEST_F(SharedDatabaseClusterTest, ANodeKilledUnderLoadLosesNoAcknowledgedWrite) {
  std::vector<ClusterPlayer> players;
  for (size_t i = 0; i < 12; ++i)
    players.push_back(Login(i % kNodes, "writer-" + std::to_string(i)));
  Writers writers(ports_, players);
  writers.Start();
  std::this_thread::sleep_for(700ms);
  const std::array<int, kNodes> before = writers.ByNode();
  // SIGKILL can't be caught, so the node gets no chance to finish requests or flush anything.
  // Writers 0, 3, 6 and 9 began on it and move to node 1.
  nodes_[0]->Signal(SIGKILL);
  std::this_thread::sleep_for(1200ms);
  writers.Stop();
  const std::array<int, kNodes> after = writers.ByNode();
  EXPECT_GT(before[0], 0);
  // The others kept serving, the killed one's writers among them.
  EXPECT_GT(after[1] - before[1], 0);
  EXPECT_GT(after[2] - before[2], 0);
  EXPECT_GT(writers.total(), 0);
  // The one failure allowed is no answer. An error status from a surviving node would mean the
  // loss of its neighbour reached it.
  for (const auto& [status, count] : writers.Failures()) {
    EXPECT_EQ(status, 0) << count << " saves answered " << status;
  }
  // Read through a survivor, so saves acknowledged by the killed node must be found in the shared
  // database.
  ExpectEveryAcknowledgedWriteKept(ports_[1], players, writers);
  std::cout << writers.total() << " acknowledged saves, " << writers.Failures()[0]
            << " unanswered by the killed node" << std::endl;
}

TEST_F(ClusterTest, TheDatabaseStoppedUnderLoadMeans503sThenFullServiceAndNoLostWrite) {
  // Uses a PostgreSQL of its own, as the test stops it; that is why it builds on ClusterTest and
  // starts the nodes itself.
  PostgresTestCluster cluster(PostgresTestCluster::NewFolder());
  if (!cluster.available()) GTEST_SKIP() << cluster.why_not();
  ASSERT_NO_FATAL_FAILURE(StartNodes(cluster.uri()));
  std::vector<ClusterPlayer> players;
  for (size_t i = 0; i < 9; ++i)
    players.push_back(Login(i % kNodes, "writer-" + std::to_string(i)));
  // A chat member on each node, through the outage.
  std::vector<std::unique_ptr<RawChat>> chats;
  for (size_t node = 0; node < kNodes; ++node) {
    chats.push_back(std::make_unique<RawChat>(ports_[node], players[node].token));
    ASSERT_TRUE(chats.back()->Join(players[node].Identity()));
  }
  Writers writers(ports_, players);
  writers.Start();
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(cluster.Stop());
  std::this_thread::sleep_for(1000ms);
  const int64_t during = writers.total();
  ASSERT_TRUE(cluster.Start());
  // Full service within seconds: every node healthy and saving again.
  const auto back = std::chrono::steady_clock::now();
  // The baseline is taken after the restart, so saves from before the outage don't count. From
  // {40, 38, 41}, the loop ends once a look shows at least {41, 39, 42}.
  std::array<int, kNodes> resumed = writers.ByNode();
  bool all = false;
  while (!all && std::chrono::steady_clock::now() - back < 8s) {
    std::this_thread::sleep_for(100ms);
    const std::array<int, kNodes> now = writers.ByNode();
    all = true;
    for (size_t node = 0; node < kNodes; ++node) all = all && now[node] > resumed[node];
  }
  EXPECT_TRUE(all) << "not every node serves again";
  std::this_thread::sleep_for(300ms);
  writers.Stop();
  // Failures returns a copy, so looking up 503 adds no entry to the map the next loop reads.
  EXPECT_GT(writers.Failures()[503], 0);
  // A status 0 here would mean a node dropped its callers, not just reported its database away. It
  // also confirms that no writer changed node.
  for (const auto& [status, count] : writers.Failures()) {
    EXPECT_EQ(status, 503) << count << " saves answered " << status;
  }
  EXPECT_GT(writers.total(), during);
  ExpectEveryAcknowledgedWriteKept(ports_[2], players, writers);

  // The chat carries on, in one order on every node, from where it was.
  RawChat speaker(ports_[0], players[0].token);
  ASSERT_TRUE(speaker.Join(players[0].Identity()));
  speaker.Send(json{{"type", "publish"}, {"channel", "Channel 001"}, {"message", "after"}});
  for (size_t node = 0; node < kNodes; ++node) {
    // These are the connections joined before the outage, not new ones. Nothing else was
    // published, so "after" must be the first line each of them reads.
    EXPECT_EQ(ReadLines(*chats[node], 1),
              std::vector<std::string>{players[0].Identity() + "|after"})
        << "node " << node;
  }
}

}  // namespace
}  // namespace vanguard
