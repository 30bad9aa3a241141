// The chat channel over the real core and its SQLite sessions: who may join, what may be
// said, what is kept, and that many publishers and an undrained subscriber do no harm.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/backend_core.h"
#include "server/core/chat_service.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/test_world.h"

namespace vanguard::backend {
namespace {

using nlohmann::json;
using Line = ChatService::Line;

// Collects what a subscriber is handed, as a transport's queue would.
struct Inbox {
  // Guards the lines and the join count, since several threads publish at once in the last test.
  std::mutex mutex;
  std::vector<Line> lines;
  int joins = 0;

  // The returned function keeps a pointer to this Inbox, so the Inbox must stay where it is for as
  // long as lines may still be handed to it.
  ChatService::Delivery Delivery() {
    return [this](const std::string& channel, bool joined, const std::vector<Line>& batch) {
      EXPECT_EQ(channel, ChatService::channelName);
      const std::lock_guard lock(mutex);
      joins += joined ? 1 : 0;
      lines.insert(lines.end(), batch.begin(), batch.end());
    };
  }
  std::vector<std::string> Messages() {
    const std::lock_guard lock(mutex);
    std::vector<std::string> texts;
    for (const Line& line : lines) texts.push_back(line.message);
    return texts;
  }
};

class ChatServiceTest : public ::testing::Test {
 protected:
  struct Player {
    std::string token;
    std::string openId;
    std::string nickname;
    // Builds what Join() expects, "openId,nickname,stage". The stage is a string so that cases can
    // pass a fraction, nothing at all or a stray comma.
    std::string Identity(const std::string& stage = "12") const {
      return openId + "," + nickname + "," + stage;
    }
  };

  Player Login(const std::string& device, const std::string& nickname) {
    const BackendReply reply = core_.Handle(
        "/login", {{"device_id", device}, {"nickname", nickname}, {"language", "English"}}, "");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return {reply.body.value("token", ""), reply.body.value("open_id", ""), nickname};
  }

  std::unique_ptr<ChatService::Member> Join(const Player& player) {
    ChatService::Joined joined = core_.chat().Join(player.token, player.Identity());
    EXPECT_TRUE(joined.member) << joined.refusal;
    // The move is spelled out because a field of a local object is not moved on return by itself.
    return std::move(joined.member);
  }

  // Fields are destroyed in reverse order, so the folder with the database outlives the core;
  // chat_ refers into core_ and has to come after it.
  TempFolder folder_;
  // Unmetered: the chat's limits are tested on the server program.
  BackendCore core_{std::make_unique<SqliteBackendStorage>(folder_ / "backend.db"),
                    BackendCore::Clock{}, BackendRules::Lenient()};
  ChatService& chat_ = core_.chat();
};

TEST_F(ChatServiceTest, OnlyTheSessionsOwnIdentityWithAStageJoins) {
  const Player ana = Login("ana-device", "Ana");
  const Player ben = Login("ben-device", "Ben");
  struct Case {
    std::string token;
    std::string identity;
    bool joins;
  };
  // An identity has exactly three parts, and the stage is a whole number from 0 to 1000000, both
  // ends included. The last cases keep the identity right and change the token instead: none, one
  // character too many, and 4096 characters that were not issued by a login.
  const Case cases[] = {
      {ana.token, ana.Identity("0"), true},
      {ana.token, ana.Identity("1000000"), true},
      {ana.token, ana.Identity("1000001"), false},
      {ana.token, ana.Identity("-1"), false},
      {ana.token, ana.Identity("1.5"), false},
      {ana.token, ana.Identity(""), false},
      {ana.token, ana.Identity("12,x"), false},
      {ana.token, ana.openId + ",Ana", false},
      {ana.token, ben.Identity(), false},          // someone else's account
      {ana.token, ana.openId + ",Ben,12", false},  // someone else's name
      {ana.token, ana.openId + ",ana,12", false},  // names are exact
      {ana.token, "ana-device,Ana,12", false},     // the device id is no identity
      {"", ana.Identity(), false},                 // no session
      {ana.token + "0", ana.Identity(), false},    // forged session
      {std::string(4096, 'a'), ana.Identity(), false},
  };
  for (const Case& c : cases) {
    const ChatService::Joined joined = chat_.Join(c.token, c.identity);
    // Either a member or a refusal text comes back, never both and never neither.
    EXPECT_EQ(joined.member != nullptr, c.joins) << c.identity << ": " << joined.refusal;
    EXPECT_EQ(joined.refusal.empty(), c.joins) << c.identity;
    if (joined.member) {
      EXPECT_EQ(joined.member->identity(), c.identity);
    }
  }

  // A new nickname is the account's from then on: the old one no longer joins.
  ASSERT_EQ(core_.Handle("/nickname", {{"nickname", "Anabel"}}, ana.token).status, 200);
  // The session itself survives the rename, since the same token joins with the new name on the
  // next line.
  EXPECT_FALSE(chat_.Join(ana.token, ana.Identity()).member);
  EXPECT_TRUE(chat_.Join(ana.token, ana.openId + ",Anabel,3").member);
}

TEST_F(ChatServiceTest, LinesCarryTheCheckedSenderAndTheLastFiftyAreKept) {
  const Player ana = Login("ana-device", "Ana");
  const Player ben = Login("ben-device", "Ben");
  auto anaMember = Join(ana);
  auto benMember = Join(ben);
  Inbox anaInbox;
  // Subscribe() and Publish() answer with a refusal, so nullopt means success. The 5 asks for that
  // many earlier lines; there are none yet, and the join is reported all the same.
  ASSERT_EQ(anaMember->Subscribe(ChatService::channelName, 5, anaInbox.Delivery()), std::nullopt);
  EXPECT_EQ(anaInbox.joins, 1);
  EXPECT_TRUE(anaInbox.lines.empty());

  // A line that names another sender is only text: the sender is who sent it.
  ASSERT_EQ(benMember->Publish(ChatService::channelName, ana.Identity() + " says hi"),
            std::nullopt);
  // The line is there as soon as Publish() returns, so the test reads the inbox without waiting.
  ASSERT_EQ(anaInbox.lines.size(), 1u);
  EXPECT_EQ(anaInbox.lines[0].sender, ben.Identity());
  EXPECT_EQ(anaInbox.lines[0].message, ana.Identity() + " says hi");

  for (int i = 1; i <= 60; ++i) {
    ASSERT_EQ(anaMember->Publish(ChatService::channelName, "line " + std::to_string(i)),
              std::nullopt);
  }
  ASSERT_EQ(chat_.History(1000).size(), ChatService::keptLineCount);
  EXPECT_EQ(chat_.History(1000).front().message, "line 11");
  EXPECT_EQ(chat_.History(1000).back().message, "line 60");

  // A later subscriber gets the recent history first, oldest first, then what follows.
  Inbox benInbox;
  ASSERT_EQ(benMember->Subscribe(ChatService::channelName, 3, benInbox.Delivery()), std::nullopt);
  EXPECT_EQ(benInbox.Messages(), (std::vector<std::string>{"line 58", "line 59", "line 60"}));
  EXPECT_EQ(benInbox.lines[0].sender, ana.Identity());
  ASSERT_EQ(anaMember->Publish(ChatService::channelName, "after"), std::nullopt);
  EXPECT_EQ(benInbox.Messages().back(), "after");

  Inbox all;
  auto third = chat_.Join(ana.token, ana.Identity("99")).member;
  ASSERT_TRUE(third);
  ASSERT_EQ(third->Subscribe(ChatService::channelName, 1000, all.Delivery()), std::nullopt);
  EXPECT_EQ(all.lines.size(), ChatService::keptLineCount);

  // Once gone, a member is handed nothing more.
  benMember.reset();
  // reset() destroys the member, which ends its subscription although the Inbox still exists.
  const size_t before = benInbox.lines.size();
  ASSERT_EQ(anaMember->Publish(ChatService::channelName, "after ben left"), std::nullopt);
  EXPECT_EQ(benInbox.lines.size(), before);
}

TEST_F(ChatServiceTest, ALineCarriesTheStageItBringsWhichStandsForTheLinesAfterIt) {
  const Player ana = Login("ana-device", "Ana");
  auto member = Join(ana);  // at stage 12
  Inbox inbox;
  ASSERT_EQ(member->Subscribe(ChatService::channelName, 0, inbox.Delivery()), std::nullopt);
  struct Case {
    std::optional<int64_t> stage;
    bool accepted;
    std::string sender;  // of the line, when accepted
  };
  // The rows build on one another: a row without a stage expects the one last accepted, so moving
  // a row changes what is right for those after it.
  const Case cases[] = {
      {std::nullopt, true, ana.Identity("12")},  // the stage it joined with
      {57, true, ana.Identity("57")},
      {std::nullopt, true, ana.Identity("57")},  // the latest stands
      {0, true, ana.Identity("0")},
      {ChatService::maximumStage, true, ana.Identity("1000000")},
      {ChatService::maximumStage + 1, false, ""},
      {-1, false, ""},
      {INT64_MIN, false, ""},
      {std::nullopt, true, ana.Identity("1000000")},  // a refused stage changed nothing
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    const std::string text = "line " + std::to_string(expected.size());
    const ChatService::Refusal refusal = member->Publish(ChatService::channelName, text, c.stage);
    EXPECT_EQ(!refusal, c.accepted) << c.stage.value_or(-99) << ": " << refusal.value_or("");
    if (c.accepted) expected.push_back(c.sender);
  }
  std::vector<std::string> senders;
  for (const Line& line : inbox.lines) senders.push_back(line.sender);
  // Comparing the whole list also catches a refused line that was delivered anyway.
  EXPECT_EQ(senders, expected);
  // The history keeps each line under the stage it was sent with.
  EXPECT_EQ(chat_.History(100).at(1).sender, ana.Identity("57"));
  // A line refused for its text leaves the stage as it was.
  EXPECT_TRUE(member->Publish(ChatService::channelName, "", 3));
  // 3 was a valid stage, so had it been taken over before the text was checked, the sender here
  // would end in 3.
  ASSERT_EQ(member->Publish(ChatService::channelName, "after"), std::nullopt);
  EXPECT_EQ(inbox.lines.back().sender, ana.Identity("1000000"));
}

TEST_F(ChatServiceTest, RefusedLinesReachNobodyAndAnnouncementsSpeakOnlyOfTheirSender) {
  const Player ana = Login("ana-device", "Ana");
  auto member = Join(ana);
  Inbox inbox;
  ASSERT_EQ(member->Subscribe(ChatService::channelName, 0, inbox.Delivery()), std::nullopt);
  // 60 characters of three bytes each make 180 bytes, so a limit on bytes would refuse this line.
  const std::string hangul60 = [] {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "가";
    return text;
  }();
  // Completes an announcement, which has four parts joined by "+": the marker, the sender's
  // nickname, a hero key and a message key.
  const std::string specialTail = "+hero_aldric+message.specialgachagrade4";
  struct Case {
    std::string message;
    bool accepted;
  };
  // An ordinary line may have 60 characters, and an announcement may be longer: the one with 60
  // x's has 108 and passes, the one with 140 has 188 and is refused. "\xC2\x85" is valid UTF-8 for
  // a control character, while \xFF cannot occur in UTF-8 at all. The line starting with "hi" has
  // 57 characters, so it is refused for the marker inside it and not for its length. A line that
  // starts with the marker but is no whole announcement is refused as well, not passed on as plain
  // text.
  const Case cases[] = {
      {"hello", true},
      {hangul60, true},  // characters, not bytes
      {hangul60 + "a", false},
      {std::string(61, 'a'), false},
      {"", false},
      {"tab\there", false},
      {"bell\x07", false},
      {"c1 \xC2\x85", false},
      {"bad \xFF utf-8", false},
      {"_isSpecial_+Ana" + specialTail, true},
      // Longer than an ordinary line, still a whole announcement.
      {"_isSpecial_+Ana+hero_" + std::string(60, 'x') + "+message.specialgachagrade4", true},
      {"_isSpecial_+Ben" + specialTail, false},  // about someone else
      {"_isSpecial_+ana" + specialTail, false},
      {"_isSpecial_+Ana+Hero Aldric+message.specialgachagrade4", false},
      {"_isSpecial_+Ana+hero_aldric+<color=red>x", false},
      {"_isSpecial_+Ana+hero_aldric", false},
      {"_isSpecial_+Ana" + specialTail + "+extra", false},
      {"hi _isSpecial_+Ana" + specialTail, false},
      {"_isSpecial_+Ana++message.specialgachagrade4", false},
      {"_isSpecial_+Ana+hero_" + std::string(140, 'x') + "+message.specialgachagrade4", false},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    const ChatService::Refusal refusal = member->Publish(ChatService::channelName, c.message);
    EXPECT_EQ(!refusal, c.accepted) << c.message << ": " << refusal.value_or("");
    if (c.accepted) expected.push_back(c.message);
  }
  EXPECT_EQ(inbox.Messages(), expected);
  EXPECT_EQ(chat_.History(100).size(), expected.size());

  EXPECT_TRUE(member->Publish("Channel 002", "hello"));
  Inbox other;
  EXPECT_TRUE(member->Subscribe(ChatService::channelName, 0, other.Delivery()));  // twice
  // member is already subscribed, so a fresh one is needed for the refusal to be about the channel
  // name, and on the next line about the negative count.
  EXPECT_TRUE(Join(ana)->Subscribe("Channel 002", 5, other.Delivery()));
  EXPECT_TRUE(Join(ana)->Subscribe(ChatService::channelName, -1, other.Delivery()));
  EXPECT_EQ(other.joins, 0);
}

TEST_F(ChatServiceTest, AnUndrainedSubscriberDelaysNobodyAndParallelPublishersKeepOneOrder) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 250;
  std::vector<Player> players;
  std::vector<std::unique_ptr<ChatService::Member>> members;
  for (int i = 0; i < kThreads; ++i) {
    players.push_back(Login("device-" + std::to_string(i), "P" + std::to_string(i)));
    members.push_back(Join(players.back()));
  }
  // One subscriber whose queue nobody ever reads, two that are read as they go.
  std::vector<Line> neverRead;
  ASSERT_EQ(
      members[0]->Subscribe(ChatService::channelName, 0,
                            [&neverRead](const std::string&, bool, const std::vector<Line>& batch) {
                              // No lock is taken here although four threads publish, so this leans
                              // on the lines being handed to one subscriber one at a time.
                              neverRead.insert(neverRead.end(), batch.begin(), batch.end());
                            }),
      std::nullopt);
  Inbox first;
  Inbox second;
  ASSERT_EQ(members[1]->Subscribe(ChatService::channelName, 0, first.Delivery()), std::nullopt);
  ASSERT_EQ(members[2]->Subscribe(ChatService::channelName, 0, second.Delivery()), std::nullopt);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs; the
    // locals taken by reference last until the join below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLinesEach; ++i) {
        EXPECT_EQ(members[t]->Publish(ChatService::channelName,
                                      "t" + std::to_string(t) + " " + std::to_string(i)),
                  std::nullopt);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // The threads are joined, so the deliveries are complete: 4 * 250 is 1000 lines.
  const std::vector<std::string> seen = first.Messages();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kLinesEach));
  EXPECT_EQ(second.Messages(), seen);  // every subscriber, one order
  const std::vector<Line> history = chat_.History(ChatService::keptLineCount);
  // Lines up the history with the end of what was seen: with 1000 lines and 50 kept, history[0] is
  // seen[950].
  for (size_t i = 0; i < history.size(); ++i) {
    EXPECT_EQ(history[i].message, seen[seen.size() - history.size() + i]);
  }
  // Each sender's own lines arrive in the order it sent them, under its own identity.
  std::vector<int> next(kThreads, 0);
  for (const Line& line : first.lines) {
    // In "t3 17" the character after "t" is the thread, so this works for up to ten threads.
    const int t = line.message[1] - '0';
    EXPECT_EQ(line.sender, players[t].Identity());
    // next[t] counts up per sender, so a line lost, doubled or swapped within one sender's lines
    // shows here.
    EXPECT_EQ(line.message, "t" + std::to_string(t) + " " + std::to_string(next[t]++));
  }
}

}  // namespace
}  // namespace vanguard::backend
