/*
 * Drives the chat master through a recording client: connecting, joining the channel, sending
 * lines and turning incoming ones into ChatData. What the client answers or delivers reaches the
 * master on a world step, so tests act on the client, step, and then look at two lists: results,
 * filled by the Initialize completion, and received, filled by the NewChatUpdated subscription.
 * Account id, nickname and last cleared stage are set before joining because the sender name is
 * put together from them, as in account-7,Kim,42.
 */
#include "online/chat_master.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "definitions/character_data.h"
#include "definitions/model_template.h"
#include "engine/debug_log.h"
#include "engine/localization.h"
#include "engine/subscription.h"
#include "online/server_master.h"
#include "progress/user_data.h"
#include "support/recording_chat_client.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ChatState = ChatClient::State;

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class ChatMasterTest : public ::testing::Test {
 protected:
  ChatMasterTest() {
    // The counts are static and would carry over from one test to the next, so they are cleared at
    // both ends.
    ChatMaster::specialMessages.clear();
    ServerMaster& server = ServerMaster::Instance();
    server.uuid = "device-secret-0001";
    server.openid = "account-7";
    server.nickname = "Kim";
    UserData::Instance().SetLastClearedStage(42);
    received_ = ChatMaster::NewChatUpdated.Subscribe(
        [this](const ChatData& data) { received.push_back(data); });
  }
  ~ChatMasterTest() override { ChatMaster::specialMessages.clear(); }

  ChatMaster& chat() { return ChatMaster::Instance(); }
  // The newest client, so after a reconnect this no longer means the old one. Call it only once
  // Initialize has made one.
  RecordingChatClient& client() { return *factory.latest(); }
  std::function<void(bool)> Record() {
    return [this](bool success) { results.push_back(success); };
  }
  // Initialize, then the frames for the (automatic) connect and subscribe answers.
  void Join() {
    chat().Initialize(Record());
    world.Step(3);
    // A failed ASSERT here leaves Join only; the calling test carries on.
    ASSERT_EQ(chat().State(), ChatState::ConnectedToFrontEnd);
  }
  // A line from the channel, as the service hands it over on the next frame.
  void Arrive(const std::string& sender, const std::string& line) {
    client().Deliver({{sender, line}});
    world.Step();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const ChatData& data : received) texts.push_back(data.message);
    return texts;
  }
  // Gives the asset name of the first grade 4 hero that has a model, or an empty string when none
  // does, which would make an announcement without a hero.
  static std::string HeroKey() {
    for (const CharacterData* hero : UserData::Instance().CharacterDataList())
      if (hero->grade == 4 && hero->model != nullptr) return hero->model->assetName;
    return {};
  }

  TestWorld world;
  RecordingChatClient::Factory factory;
  std::vector<bool> results;
  std::vector<ChatData> received;

 private:
  // Declared last and so destroyed first: the subscription goes before the vector its callback
  // fills.
  Subscription received_;
};

TEST_F(ChatMasterTest, ConnectsUnderTheAccountIdJoinsTheChannelAndTakesItsHistory) {
  // Connect and subscribe wait for the test to answer them, which lets it look at the state in
  // between.
  factory.options().autoAnswer = false;
  factory.options().history = {{"a,One,1", "first"},   {"b,Two,2", "second"},
                               {"c,Three,3", "third"}, {"d,Four,4", "fourth"},
                               {"e,Five,5", "fifth"},  {"f,Six,6", "sixth"}};
  LogCapture log;
  chat().Initialize(Record());
  ASSERT_EQ(factory.made(), 1);
  EXPECT_EQ(client().connectedAppId, ChatMaster::chatAppId);
  EXPECT_EQ(client().connectedAppVersion, "1.0");
  // The account id, never the device id: other players see this identity.
  EXPECT_EQ(chat().myNickname, "account-7,Kim,42");
  EXPECT_EQ(client().userId, "account-7,Kim,42");
  EXPECT_EQ(chat().State(), ChatState::Connecting);

  client().AnswerConnect();
  world.Step();
  EXPECT_TRUE(log.Contains("서버에 연결되었습니다."));
  EXPECT_EQ(client().subscribedChannel, "Channel 001");
  // Six lines of history are on offer and five are asked for, so "first" is the one left out.
  EXPECT_EQ(client().subscribedHistoryCount, 5);
  EXPECT_TRUE(results.empty()) << "connected is not joined yet";

  client().AnswerSubscribe();
  world.Step();
  EXPECT_THAT(results, ElementsAre(true));
  // The last five, oldest first, as they came.
  EXPECT_THAT(Messages(), ElementsAre("second", "third", "fourth", "fifth", "sixth"));
  EXPECT_EQ(received.front().sender, "b,Two,2");
  EXPECT_FALSE(received.front().isSpecial);
}

TEST_F(ChatMasterTest, ADropIsLoggedAndReportedAndTheNextInitializeStartsAfresh) {
  Join();
  LogCapture log;
  client().Drop();
  world.Step();
  EXPECT_TRUE(log.Contains("서버에 연결이 끊어졌습니다."));
  EXPECT_THAT(results, ElementsAre(true, false));
  EXPECT_EQ(chat().State(), ChatState::Disconnected);

  // Reconnecting from the completion itself, while the old client is raising events.
  chat().initializeTaskDone = [this](bool success) {
    results.push_back(success);
    // Runs inside the drop's own event: Initialize swaps in a second client while the first is
    // still delivering.
    if (!success) chat().Initialize(Record());
  };
  client().Drop();
  // Raised by the old client after the completion replaced it: not this game's any more.
  client().Deliver({{"a,Late,1", "from the old connection"}});
  world.Step();
  ASSERT_EQ(factory.made(), 2);
  EXPECT_TRUE(received.empty());
  world.Step(3);
  EXPECT_EQ(chat().State(), ChatState::ConnectedToFrontEnd);
  // True from Join, false from each of the two drops, then true when the second client has joined.
  EXPECT_THAT(results, ElementsAre(true, false, false, true));
}

TEST_F(ChatMasterTest, WithoutAChatServiceInitializeFailsOnALaterFrame) {
  ChatMaster::SetClientFactory({});
  chat().Initialize(Record());
  EXPECT_TRUE(results.empty()) << "never inside Initialize";
  world.Step();
  EXPECT_THAT(results, ElementsAre(false));
  EXPECT_EQ(chat().State(), ChatState::Uninitialized);
  chat().SendMessage("anyone?");  // dropped, nothing to send it with
  world.Step(3);
  // Still the one result: neither the dropped line nor more frames run the completion again.
  EXPECT_THAT(results, ElementsAre(false));
}

TEST_F(ChatMasterTest, SendsTypedLinesCutToSixtyCharactersAndAnnouncementsWhole) {
  const std::string announcement =
      ChatMaster::SpecialGachaGrade4("NicknameOf18Chars_", "character_legend_knight");
  ASSERT_GT(announcement.size(), 60u);
  struct Case {
    std::string sent;
    std::optional<std::string> published;
  };
  // No value means nothing is published. 75 letters (15 times abcde) come out as 60 (12 times). 가
  // takes three bytes in UTF-8, so its 60 characters are 180 bytes; 59 letters and two trophies
  // are 61 characters, so one four-byte trophy stays whole and the second goes.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"hello", "hello"},
      {Repeat("a", 60), Repeat("a", 60)},
      {Repeat("abcde", 15), Repeat("abcde", 12)},
      // Sixty characters, however many bytes each takes, and never half of one.
      {Repeat("가", 75), Repeat("가", 60)},
      {Repeat("a", 59) + "🏆🏆", Repeat("a", 59) + "🏆"},
      {announcement, announcement},
  };
  Join();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    client().published.clear();
    chat().SendMessage(c.sent);
    if (!c.published) {
      EXPECT_TRUE(client().published.empty());
      continue;
    }
    ASSERT_EQ(client().published.size(), 1u);
    EXPECT_EQ(client().published[0].channel, "Channel 001");
    EXPECT_EQ(client().published[0].message, *c.published);
  }

  client().Drop();
  world.Step();
  client().published.clear();
  chat().SendMessage("into the void");
  EXPECT_TRUE(client().published.empty());
}

TEST_F(ChatMasterTest, AnnouncementsBecomeSentencesInThePlayersLanguage) {
  const std::string hero = HeroKey();
  ASSERT_FALSE(hero.empty());
  const std::string line = ChatMaster::SpecialGachaGrade4("Kim", hero);
  // Four parts joined by plus signs: marker, nickname, hero key and message key. Keys travel
  // instead of words, so a receiver can build the sentence in its own language.
  EXPECT_EQ(line, "_isSpecial_+Kim+" + hero + "+message.specialgachagrade4");

  Join();
  Arrive("x,Kim,3", line);
  Localization::Instance().SetLanguage("ko");
  Arrive("x,Kim,3", line);
  Localization::Instance().SetLanguage("en");

  ASSERT_EQ(received.size(), 2u);
  EXPECT_TRUE(received[0].isSpecial);
  EXPECT_EQ(received[0].sender, "x,Kim,3");
  EXPECT_EQ(received[0].message, "Kim has summoned the legendary hero " + Localize(hero) + "!");
  // Localize reads the language set at the moment of the call, so the Korean name is fetched under
  // ko and the setting put back afterwards.
  Localization::Instance().SetLanguage("ko");
  const std::string koreanHero = Localize(hero);
  Localization::Instance().SetLanguage("en");
  EXPECT_EQ(received[1].message, "Kim님이 전설 영웅 " + koreanHero + "을(를) 소환했습니다!");
  EXPECT_NE(koreanHero, hero) << "the hero's name is localized too";
}

TEST_F(ChatMasterTest, ANicknamesFourthAnnouncementIsDroppedAndMalformedOnesNeverShow) {
  const std::string hero = HeroKey();
  Join();
  for (int i = 0; i < 4; ++i) Arrive("x,Kim,3", ChatMaster::SpecialGachaGrade4("Kim", hero));
  Arrive("y,Lee,9", ChatMaster::SpecialGachaGrade4("Lee", hero));
  // Three of Kim's four and the one from Lee: the limit is per nickname.
  EXPECT_EQ(received.size(), 4u);
  EXPECT_EQ(received.back().message.rfind("Lee", 0), 0u) << received.back().message;
  // The dropped announcement is counted too, so this reads 4 although three were shown.
  EXPECT_EQ(ChatMaster::specialMessages["Kim"], 4);

  received.clear();
  Arrive("z,Park,1", "_isSpecial_");
  Arrive("z,Park,1", "_isSpecial_+Park+" + hero);
  EXPECT_TRUE(received.empty());
  // Ordinary lines stand as they are, plus signs, markers in dashes and all.
  Arrive("z,Park,1", "1+1=2");
  Arrive("z,Park,1", "-isSpecial-+Park+x+y");
  EXPECT_THAT(Messages(), ElementsAre("1+1=2", "-isSpecial-+Park+x+y"));
  EXPECT_FALSE(received[1].isSpecial);
}

}  // namespace
}  // namespace vanguard
