/*
 * Drives the chat popup on the real main screen against a recording client in place of a chat
 * service. Lines come in through Arrive, or are typed and sent through the EventSystem; the tests
 * then read the popup's rows, its chattings list and the client's published list. Clients report
 * and the screen reacts on frames, so a delivery, drop or answer is followed by test().Step()
 * before its effect is checked. Reconnecting makes a new client, which is why the helpers look the
 * current one up on each call.
 */
#include "screens/social/ui_chat.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/character_data.h"
#include "definitions/model_template.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_margins.h"
#include "engine/ui/text.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/ui_main.h"
#include "screens/social/ui_chat_cell.h"
#include "support/recording_chat_client.h"

namespace vanguard {
namespace {

using ChatState = ChatClient::State;

// The popup on the real main screen, which connects the chat (here a recording client)
// when it is created. The player is "Me", account "account-1", on device "device-1".
class UIChatTest : public GameSceneTest {
 protected:
  // specialMessages is static and outlives a test, so it is emptied on both sides; otherwise one
  // test's announcements would still be queued in the next.
  UIChatTest() { ChatMaster::specialMessages.clear(); }
  ~UIChatTest() override { ChatMaster::specialMessages.clear(); }

  // The account fields must be set before StartGame, because creating the main screen connects the
  // chat and the client's user id is put together then, for example "account-1,Me,12".
  void Start() {
    ServerMaster& server = ServerMaster::Instance();
    server.uuid = "device-1";
    server.openid = "account-1";
    server.nickname = "Me";
    StartGame();
    ASSERT_NE(UIMain::Instance()->chat, nullptr);
    ASSERT_EQ(ChatMaster::Instance().State(), ChatState::ConnectedToFrontEnd);
  }

  UIChat& popup() { return *UIMain::Instance()->chat; }
  // The client of the newest connection. After a reconnect its published list and subscribeCount
  // start afresh, so a count read here covers that connection alone.
  RecordingChatClient& client() { return *chat.latest(); }
  bool Shown() { return popup().gameObject().activeSelf(); }
  // The main screen's chat button, as the player opens it.
  void Open() {
    ASSERT_TRUE(
        Click(*UIMain::Instance()->gameObject().Find("ButtonChat")->GetComponent<Button>()));
  }
  // Each line is a sender and a message; a well-formed sender is account, nickname and stage
  // joined by commas. The step lets the screen take the lines in before the caller checks them.
  void Arrive(std::vector<ChatClient::Line> lines) {
    client().Deliver(std::move(lines));
    test().Step();
  }
  // The button's state follows the joined channel, not the mere connection, so it serves as the
  // test's sign that a line could go out.
  bool CanSend() { return popup().buttonSend->interactable(); }
  bool Click(Button& button) { return EventSystem::Current().Click(button); }
  UIChatCell& Row(std::size_t i) { return *popup().cells.at(i); }
  bool RowShown(std::size_t i) { return Row(i).gameObject().activeSelf(); }
  // Picks the first grade 4 hero that has a model. The asset name doubles as the localization key,
  // so tests can build an announcement from it and compare with Localize(hero). Without such a
  // hero the result is an empty string.
  static std::string HeroKey() {
    for (const CharacterData* hero : UserData::Instance().CharacterDataList())
      if (hero->grade == 4 && hero->model != nullptr) return hero->model->assetName;
    return {};
  }

  // Part of the fixture, so it exists before StartGame asks for a client. With
  // options().autoAnswer off, a test answers the connect and subscribe requests itself and can
  // stop between them.
  RecordingChatClient::Factory chat;
};

TEST_F(UIChatTest, KeepsTheTwentyLatestLinesOldestFirstAndHidesTheSpareRows) {
  Start();
  // The rows are made up front, one for each line the popup can keep, and are shown or hidden as
  // lines come.
  ASSERT_EQ(popup().cells.size(), 20u);
  // Collected while the popup is closed.
  Arrive({{"account-2,You,7", "line 0"}, {"account-2,You,7", "line 1"}});
  Arrive({{"account-2,You,7", "line 2"}});
  Open();
  ASSERT_TRUE(Shown());
  // Three lines have arrived, so rows 0 to 2 show and rows 3 to 19 stay hidden.
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(RowShown(i), i < 3) << "row " << i;
  EXPECT_EQ(Row(2).textMessage_Other->text(), "line 2");

  std::vector<ChatClient::Line> more;
  for (int i = 3; i <= 20; ++i) more.push_back({"account-2,You,7", "line " + std::to_string(i)});
  Arrive(more);
  ASSERT_EQ(popup().chattings.size(), 20u);
  EXPECT_EQ(popup().chattings.front().message, "line 1");
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_TRUE(RowShown(i));
    EXPECT_EQ(Row(i).textMessage_Other->text(), "line " + std::to_string(i + 1));
  }
}

TEST_F(UIChatTest, OwnOtherAndAnnouncementLinesTakeTheirBubbles) {
  Start();
  const std::string hero = HeroKey();
  // Ownership is decided by the sender's account field matching openid. The fourth line has the
  // player's own name and stage but the device id as account, so it must count as someone else's.
  Arrive({{"account-1,Me,12", "mine"},
          {"account-2,You,7", "theirs"},
          {"account-2,You,7", ChatMaster::SpecialGachaGrade4("You", hero)},
          // The device id is not who anyone is in the chat.
          {"device-1,Me,12", "not mine"},
          {"odd", "from an odd sender"}});
  Open();
  struct Expected {
    bool mine;
    bool other;
    bool special;
    float left;
    float right;
  };
  // One entry per line above, in the same order. The 160 of padding is on the left for the
  // player's own line and on the right for the others, announcements included.
  const Expected expected[] = {{true, false, false, 160, 0},
                               {false, true, false, 0, 160},
                               {false, false, true, 0, 160},
                               {false, true, false, 0, 160},
                               {false, true, false, 0, 160}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const UIChatCell& cell = Row(i);
    EXPECT_EQ(cell.objectMine->activeSelf(), expected[i].mine);
    EXPECT_EQ(cell.objectOther->activeSelf(), expected[i].other);
    EXPECT_EQ(cell.objectSpecial->activeSelf(), expected[i].special);
    EXPECT_EQ(cell.layoutGroup->padding().left, expected[i].left);
    EXPECT_EQ(cell.layoutGroup->padding().right, expected[i].right);
  }
  EXPECT_EQ(Row(0).textNickname_Mine->text(), "Me [12]");
  EXPECT_EQ(Row(0).textMessage_Mine->text(), "mine");
  EXPECT_EQ(Row(1).textNickname_Other->text(), "You [7]");
  EXPECT_EQ(Row(1).textMessage_Other->text(), "theirs");
  // The announcement carries the hero's key, and the name is looked up when the line is shown.
  EXPECT_EQ(Row(2).textMessage_Special->text(),
            "You has summoned the legendary hero " + Localize(hero) + "!");
  // "odd" has no commas, so nickname and stage stay empty in the "name [stage]" pattern and leave
  // " []"; the message itself is still shown.
  EXPECT_EQ(Row(4).textNickname_Other->text(), " []");
  EXPECT_EQ(Row(4).textMessage_Other->text(), "from an odd sender");

  // The bubble keeps to its side: the own line's starts 160 in, the other's ends 160 short.
  const float rowWidth = Row(0).gameObject().rectTransform()->size().x;
  // The padding comes out of the bubble's width: in a row 600 wide the bubble would be 440.
  EXPECT_EQ(Row(0).objectMine->rectTransform()->size().x, rowWidth - 160.0f);
  EXPECT_EQ(Row(1).objectOther->rectTransform()->size().x, rowWidth - 160.0f);
}

TEST_F(UIChatTest, PlayerTextShowsAsTypedNeverAsMarkup) {
  Start();
  Arrive({{"account-2,<b>Boss</b>,1", "<color=red>GM</color> <size=90>here</size>"}});
  Open();
  const UIChatCell& cell = Row(0);
  EXPECT_EQ(cell.textMessage_Other->text(), "<color=red>GM</color> <size=90>here</size>");
  EXPECT_EQ(cell.textNickname_Other->text(), "<b>Boss</b> [1]");
  // The hidden texts are checked as well, because a row is refilled with other kinds of lines as
  // the list moves up.
  for (const Text* text : {cell.textMessage_Other, cell.textNickname_Other, cell.textMessage_Mine,
                           cell.textNickname_Mine, cell.textMessage_Special}) {
    EXPECT_FALSE(text->richText());
  }
}

TEST_F(UIChatTest, SendingTurnsUnderscoresIntoDashesSoNoTypedLineIsAnAnnouncement) {
  Start();
  Open();
  ASSERT_TRUE(CanSend());
  // A typed imitation of an announcement. Its marker contains underscores, so replacing them is
  // enough to stop it from being recognised when it comes back.
  const std::string typed = "gg_isSpecial_+Me+" + HeroKey() + "+message.specialgachagrade4";
  popup().inputField->SetText(typed);
  ASSERT_TRUE(Click(*popup().buttonSend));
  ASSERT_EQ(client().published.size(), 1u);
  // Every underscore is replaced, including those in the hero's key, while the plus signs and dots
  // stay as typed.
  std::string dashed = typed;
  for (char& c : dashed)
    if (c == '_') c = '-';
  EXPECT_EQ(client().published[0].message, dashed);
  EXPECT_EQ(popup().inputField->text(), "");

  // It comes back as the player's own, ordinary line, counted as no announcement.
  test().Step();
  // One entry, not two: the line is listed once although the player both sent and received it.
  ASSERT_EQ(popup().chattings.size(), 1u);
  EXPECT_FALSE(popup().chattings[0].isSpecial);
  EXPECT_TRUE(Row(0).objectMine->activeSelf());
  EXPECT_EQ(Row(0).textMessage_Mine->text(), dashed);
  EXPECT_TRUE(ChatMaster::specialMessages.empty());
}

TEST_F(UIChatTest, EnterInTheFocusedInputSendsTheLineWithTheStageOfNowAndKeepsTheFocus) {
  // Set before Start so that the user id is built with stage 12, which makes the later jump to 345
  // visible.
  user().SetLastClearedStage(12);
  Start();
  ASSERT_EQ(client().userId, "account-1,Me,12");
  // Hours later, far further on.
  user().SetLastClearedStage(345);
  Open();
  ASSERT_TRUE(CanSend());
  // The player taps the field, types, and presses Enter, as the window hands them over.
  EventSystem& input = EventSystem::Current();
  const Vector2 field = RectInCanvas(*popup().inputField->gameObject().rectTransform()).center();
  input.PointerDown(field);
  input.PointerUp(field);
  // Checked before typing, since the text and the Enter that follow are meant for the focused
  // field.
  ASSERT_EQ(input.focused(), popup().inputField);
  input.TypeText("gg_wp");
  input.Submit();
  ASSERT_EQ(client().published.size(), 1u);
  EXPECT_EQ(client().published[0].message, "gg-wp");
  // The stage is read at the moment of sending and travels with the line; the user id from
  // connecting still says 12.
  EXPECT_EQ(client().published[0].stage, 345);
  EXPECT_EQ(popup().inputField->text(), "");
  // The next line can be typed at once.
  EXPECT_EQ(input.focused(), popup().inputField);
  input.TypeText("again");
  input.Submit();
  ASSERT_EQ(client().published.size(), 2u);
  EXPECT_EQ(client().published[1].message, "again");

  // The line comes back under the stage it was sent with.
  test().Step();
  ASSERT_EQ(popup().chattings.size(), 2u);
  EXPECT_EQ(Row(0).textNickname_Mine->text(), "Me [345]");

  // An empty Enter sends nothing; without a joined channel the typed line stays.
  input.Submit();
  EXPECT_EQ(client().published.size(), 2u);
  // Turned off before the drop, so the reconnect that Open starts stays unanswered and the channel
  // is not joined.
  chat.options().autoAnswer = false;
  client().Drop();
  test().Step();
  EventSystem::Current().PressBackKey();
  Open();  // reconnecting, not joined yet
  ASSERT_FALSE(CanSend());
  input.PointerDown(field);
  input.PointerUp(field);
  input.TypeText("later");
  input.Submit();
  // This is the second client, whose list began empty, so the two lines sent earlier do not count
  // here.
  EXPECT_TRUE(client().published.empty());
  EXPECT_EQ(popup().inputField->text(), "later");
}

TEST_F(UIChatTest, OpeningAfterADropReconnectsAndSendsOnlyOnceJoined) {
  Start();
  // From here on the test gives each answer itself, to look at the popup between connecting and
  // joining.
  chat.options().autoAnswer = false;
  client().Drop();
  test().Step();
  ASSERT_EQ(ChatMaster::Instance().State(), ChatState::Disconnected);

  Open();
  // One client from Start and one from this opening; the drop alone made none, as the state was
  // still Disconnected before it.
  ASSERT_EQ(chat.made(), 2);
  EXPECT_FALSE(CanSend());
  client().AnswerConnect();
  test().Step();
  // The subscribe request goes out once the connect answer has been handled, so joining takes two
  // answers, one after the other.
  EXPECT_EQ(client().subscribeCount, 1);
  EXPECT_FALSE(CanSend()) << "connected, but the channel is not joined yet";
  client().AnswerSubscribe();
  test().Step();
  EXPECT_TRUE(CanSend());

  // Dropped while open: sending stops until the next opening reconnects.
  client().Drop();
  test().Step();
  EXPECT_FALSE(CanSend());
  // The popup has to be closed first, because it is the act of opening that reconnects here.
  ASSERT_TRUE(Click(*popup().gameObject().Find("Box/CloseButton")->GetComponent<Button>()));
  chat.options().autoAnswer = true;
  Open();
  // Three frames leave room for the automatic connect and subscribe answers to be handled in turn.
  test().Step(3);
  EXPECT_EQ(chat.made(), 3);
  EXPECT_TRUE(CanSend());
}

TEST_F(UIChatTest, ALineSentAfterTheConnectionWentWhileOpenStaysTypedAndGoesOnceJoinedAgain) {
  Start();
  Open();  // already joined
  ASSERT_TRUE(CanSend());
  chat.options().autoAnswer = false;
  client().Drop();
  test().Step();
  EventSystem& input = EventSystem::Current();
  const Vector2 field = RectInCanvas(*popup().inputField->gameObject().rectTransform()).center();
  input.PointerDown(field);
  input.PointerUp(field);
  input.TypeText("still there?");
  // The click's result is left unasserted; what matters is its effect: nothing published, the text
  // kept and a second client made.
  Click(*popup().buttonSend);
  EXPECT_TRUE(client().published.empty());
  EXPECT_EQ(popup().inputField->text(), "still there?") << "the typed line is not lost";
  EXPECT_FALSE(CanSend());
  ASSERT_EQ(chat.made(), 2) << "the press reconnects";

  client().AnswerConnect();
  client().AnswerSubscribe();
  test().Step(2);
  ASSERT_TRUE(CanSend());
  // The player does not type again: the text kept in the field goes out on the new client, and the
  // field is cleared this time.
  ASSERT_TRUE(Click(*popup().buttonSend));
  ASSERT_EQ(client().published.size(), 1u);
  EXPECT_EQ(client().published[0].message, "still there?");
  EXPECT_EQ(popup().inputField->text(), "");
}

TEST_F(UIChatTest, OpenedWhileConnectingSendsOnceJoined) {
  Start();
  chat.options().autoAnswer = false;
  client().Drop();
  test().Step();
  // This makes the second client, so the opening below finds a connection under way and must leave
  // the count at 2.
  ChatMaster::Instance().Initialize();  // as a second start would
  Open();
  ASSERT_EQ(ChatMaster::Instance().State(), ChatState::Connecting);
  EXPECT_EQ(chat.made(), 2) << "a connection on its way is not started again";
  EXPECT_FALSE(CanSend());
  client().AnswerConnect();
  client().AnswerSubscribe();
  test().Step(2);
  EXPECT_TRUE(CanSend());
}

TEST_F(UIChatTest, WithoutAChatServiceThePopupOpensAndCannotSend) {
  // The factory is emptied before StartGame, since the main screen connects as it is created.
  // Start() is not used because it asserts a connected chat.
  ChatMaster::SetClientFactory({});
  ServerMaster::Instance().openid = "account-1";
  StartGame();
  Open();
  test().Step(3);
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(CanSend());
  EXPECT_EQ(ChatMaster::Instance().State(), ChatState::Uninitialized);
}

TEST_F(UIChatTest, BackKeyAndCloseButtonHideIt) {
  Start();
  Open();
  // The open popup has an entry in this list. Both ways of closing must remove it, or a later back
  // key would be spent on a popup that is already hidden.
  ASSERT_FALSE(EscapeAction::Instance().escapeActionList.empty());
  EventSystem::Current().PressBackKey();
  test().Step();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());

  Open();
  ASSERT_TRUE(Click(*popup().gameObject().Find("Box/CloseButton")->GetComponent<Button>()));
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());
}

TEST_F(UIChatTest, AnnouncementsAlsoRunInTheMainScreensTicker) {
  Start();
  UIToastMessage& toast = *UIToastMessage::instance;
  // Puts the ticker's waiting time back to the default DateTime so the announcement can run within
  // the next frames.
  toast.dropEnableTime = DateTime();
  const std::string hero = HeroKey();
  // The popup stays closed throughout: the ticker takes announcements as they arrive, whether or
  // not the chat is being read.
  Arrive({{"account-2,You,7", "an ordinary line"},
          {"account-2,You,7", ChatMaster::SpecialGachaGrade4("You", hero)}});
  test().Step();
  EXPECT_EQ(toast.textDrop->text(), "You has summoned the legendary hero " + Localize(hero) + "!");
  // Nothing is left waiting: the announcement was taken off the queue, and the ordinary line
  // before it was not queued.
  EXPECT_TRUE(toast.dropMessages.empty());
}

}  // namespace
}  // namespace vanguard
