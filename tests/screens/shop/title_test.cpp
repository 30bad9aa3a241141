/*
 * Tests the title screen, from the start button through the nickname and login to building the
 * game, and the settings popup with its sound, accessibility, coupon and transfer controls. Both
 * fixtures replace the online service with a scripted backend that records requests and answers
 * them when serviced, so a test queues its answers, clicks, steps the world and then checks. Until
 * a step runs, a request is still on its way, which is how the waiting states are examined.
 * Fixtures keep a bare pointer to the backend; the server front owns it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/vector2.h"
#include "online/ad_master.h"
#include "online/backend_client.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "progress/accessibility_settings.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_alert_popup.h"
#include "screens/shop/title_scene.h"
#include "screens/shop/ui_logo.h"
#include "screens/shop/ui_nickname_popup.h"
#include "screens/shop/ui_setting_popup.h"
#include "support/recording_local_notifications.h"
#include "support/test_device.h"
#include "support/test_world.h"
#include "support/title_start.h"

namespace vanguard {
namespace {

// A backend that keeps every request and answers them, in order, on Service() with the
// answers queued for that operation (success with an empty dictionary when none is).
class ScriptedTitleBackend final : public BackendClient {
 public:
  // Left at its defaults this is a success that carries nothing, which is enough for a login but
  // credits no coupon.
  struct Answer {
    std::string state{successState};
    std::string message;
    nlohmann::json dictionary = nlohmann::json::object();
  };
  // The argument is the code, mail id or storage key where the operation has one. The others
  // record an empty string, and their further parameters are dropped.
  struct Request {
    std::string operation;
    std::string argument;
  };

  // These three setters store the value at once and add no request, so tests can read them before
  // any answer has been given.
  void SetIdentity(std::string value) override { uuid = std::move(value); }
  void SetNickname(std::string value) override { nickname = std::move(value); }
  void SetLanguage(std::string value) override { language = std::move(value); }
  void Access(Completion done) override { Queue("access", "", std::move(done)); }
  void RankingList(std::string, int32_t, Completion done) override {
    Queue("rankinglist", "", std::move(done));
  }
  void PersonalRanking(std::string, Completion done) override {
    Queue("personalranking", "", std::move(done));
  }
  void RankingRecord(std::string, int64_t, std::string, Completion done) override {
    Queue("rankingrecord", "", std::move(done));
  }
  void Coupon(std::string code, Completion done) override {
    Queue("coupon", std::move(code), std::move(done));
  }
  void MailboxList(Completion done) override { Queue("mailboxlist", "", std::move(done)); }
  void MailboxItemUse(std::string uid, Completion done) override {
    Queue("mailboxitemuse", std::move(uid), std::move(done));
  }
  // Keeps the key alone; what was to be saved is not recorded.
  void StorageSave(std::string key, std::string, bool, Completion done) override {
    Queue("storagesave", std::move(key), std::move(done));
  }
  void StorageLoad(std::string key, Completion done) override {
    Queue("storageload", std::move(key), std::move(done));
  }
  void ServerTime(Completion done) override { Queue("servertime", "", std::move(done)); }
  void TransferCreate(std::string, Completion done) override {
    Queue("transfercreate", "", std::move(done));
  }
  void TransferRedeem(std::string code, Completion done) override {
    Queue("transferredeem", std::move(code), std::move(done));
  }
  void TransferLook(std::string code, Completion done) override {
    Queue("transferlook", std::move(code), std::move(done));
  }

  void Service() override {
    // Leaves the waiting requests where they are, so clearing the flag lets the next call answer
    // all of them in their old order.
    if (held) return;
    std::vector<std::pair<std::string, Completion>> due;
    // The list is taken out before any completion runs. A completion may send a new request, which
    // would otherwise grow the list being walked; this way it is answered at the next call.
    due.swap(pending_);
    for (auto& [operation, done] : due) {
      Answer answer;
      // Creates an empty queue for an operation without scripted answers, which then leaves the
      // default success in place.
      auto& queued = answers[operation];
      if (!queued.empty()) {
        answer = queued.front();
        queued.pop_front();
      }
      // The completion gets the dictionary twice, as text and parsed, so the two agree by
      // construction.
      done(answer.state, answer.message, answer.dictionary.dump(), answer.dictionary);
    }
  }

  // The arguments of one operation in the order sent, so the size of the result counts its
  // requests, answered or not.
  std::vector<std::string> Requests(const std::string& operation) const {
    std::vector<std::string> arguments;
    for (const Request& request : requests) {
      if (request.operation == operation) arguments.push_back(request.argument);
    }
    return arguments;
  }

  // While set, answers wait, as on a slow network.
  bool held = false;
  std::string uuid;
  std::string nickname;
  std::string language;
  std::vector<Request> requests;
  // Answers are used up from the front, one for each request. Once a queue is empty, its operation
  // goes back to plain success.
  std::map<std::string, std::deque<Answer>> answers;

 private:
  void Queue(std::string operation, std::string argument, Completion done) {
    // The operation is copied here and moved only on the next line; moving it here would leave the
    // waiting entry without its name.
    requests.push_back({operation, std::move(argument)});
    pending_.emplace_back(std::move(operation), std::move(done));
  }

  std::vector<std::pair<std::string, Completion>> pending_;
};

// A refusal with a state of its own and no data. The message is what the login alert shows.
ScriptedTitleBackend::Answer Failure(std::string message) {
  return {"bad_request", std::move(message), nlohmann::json::object()};
}

// Prepares the device and the backend factory but starts nothing, so a test can first fill the
// store or the device that the title will read. StartTitle then creates the backend, and the
// pointer to it is null until that happens.
class UILogoTest : public ::testing::Test {
 protected:
  UILogoTest() {
    Platform::SetDevice(&device);
    ServerMaster::SetClientFactory([this] {
      auto client = std::make_unique<ScriptedTitleBackend>();
      // Remembers the client before ownership passes to the server front. Scripted answers can
      // therefore be queued only after the title has started.
      backend = client.get();
      return client;
    });
  }
  ~UILogoTest() override {
    // The factory captures this fixture, so it is cleared first. The world goes before the device,
    // because what is still alive in it may ask for the device.
    ServerMaster::SetClientFactory({});
    test.reset();
    Platform::SetDevice(nullptr);
  }

  // Hands over the counter from which the tests read how often the game was built, 0 meaning that
  // the title is still waiting.
  UILogo& StartTitle() { return StartTitleScene(*test, gameBuilds); }

  bool Click(GameObject& root, std::string_view path) {
    GameObject* object = root.Find(path);
    // A missing object is reported with its path and the click counts as failed, instead of a null
    // pointer ending the whole run.
    EXPECT_NE(object, nullptr) << path;
    return object != nullptr && EventSystem::Current().Click(*object->GetComponent<Button>());
  }

  PreferencesStore& store() { return test->store(); }

  // A new run of the game on a fresh world (its set-up forgets the device).
  void Restart() {
    // The old world is torn down before the new one is made, so the two never exist side by side.
    test.reset();
    test = std::make_unique<TestWorld>();
    Platform::SetDevice(&device);
  }

  TestDevice device;
  RecordingLocalNotifications notifications;
  std::unique_ptr<TestWorld> test = std::make_unique<TestWorld>();
  ScriptedTitleBackend* backend = nullptr;
  int gameBuilds = 0;
};

// The nickname popup as the title screen shows it on a first launch.
using UINicknamePopupTest = UILogoTest;

TEST_F(UILogoTest, StartUpBringsUpTheServicesAndCancelsReminders) {
  // A reminder left waiting from an earlier run, so that the cancelling below has something to
  // remove.
  notifications.Schedule({"title", "message", "DefaultChannelID", TestWorld::StartTime()});
  // Sets another rate beforehand, so the check below shows that the title changed it.
  Time::SetTargetFrameRate(30);
  StartTitle();

  // Filled by the factory, so this also shows that starting the title asks for a client.
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(ServerMaster::Instance().Client(), backend);
  EXPECT_EQ(test->analytics().CheckCount(), 1);
  // The second client is started and told nothing: no identity, no events.
  EXPECT_EQ(test->secondAnalytics().CheckCount(), 1);
  EXPECT_TRUE(test->secondAnalytics().Events().empty());
  EXPECT_EQ(test->secondAnalytics().UserId(), "");
  EXPECT_EQ(test->secondAnalytics().CrashUserId(), "");
  const ADMaster& adverts = ADMaster::Instance();
  EXPECT_EQ(adverts.bannerAdUnit, "");
  // The interstitial and rewarded units come from the build's constants, while the banner unit
  // stays empty.
  EXPECT_EQ(adverts.interstitialAdUnit, ADMaster::buildInterstitialAdUnit);
  EXPECT_EQ(adverts.rewardVideoAdUnit, ADMaster::buildRewardedVideoAdUnit);
  EXPECT_EQ(Time::targetFrameRate(), UILogo::targetFrameRate);
  EXPECT_EQ(notifications.cancelCount, 1);
  EXPECT_TRUE(notifications.scheduled.empty());
  // Nothing is sent before the player presses start.
  EXPECT_TRUE(backend->requests.empty());
}

TEST_F(UINicknamePopupTest, FirstLaunchAsksForANicknameAndRefusesBadOnes) {
  UILogo& logo = StartTitle();
  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  UINicknamePopup& popup = *logo.nicknamePopup;
  ASSERT_TRUE(popup.gameObject().activeInHierarchy());

  // The length rule counts UTF-8 bytes after trimming, from 4 to 18. A Hangul syllable takes 3
  // bytes, so one is too short and seven, at 21, are too long.
  struct Case {
    const char* typed;
    const char* reason;
  };
  const Case refused[] = {
      {"", "ui.nickname.stringlentherror"},
      {"     ", "ui.nickname.stringlentherror"},
      {"abc", "ui.nickname.stringlentherror"},
      {"  abc  ", "ui.nickname.stringlentherror"},              // three letters once trimmed
      {"abcdefghijklmnopqrs", "ui.nickname.stringlentherror"},  // 19
      {"가", "ui.nickname.stringlentherror"},                   // 3 bytes
      {"가나다라마바사", "ui.nickname.stringlentherror"},       // 21 bytes
      {"abcd!", "ui.stringerror"},
      {"<b>Lord</b>", "ui.stringerror"},
      {"ab_cd", "ui.stringerror"},
      {"caf\u00e9s", "ui.stringerror"},
      {"abc\xff", "ui.stringerror"},
      // The character check comes first, whatever the length.
      {"!", "ui.stringerror"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    popup.inputField->SetText(c.typed);
    ASSERT_TRUE(Click(popup.gameObject(), "Box/OkayButton"));
    test->Step();
    EXPECT_EQ(popup.textInfo->text(), Localize(c.reason));
    EXPECT_TRUE(popup.gameObject().activeInHierarchy());
    EXPECT_FALSE(store().HasKey(SaveKeys::nickname));
    // A refused name is neither stored nor sent, so the player can go on correcting it without
    // leaving a trace.
    EXPECT_TRUE(backend->requests.empty());
    EXPECT_FALSE(logo.indicator->activeSelf());
  }

  // Trimmed at both ends, with the inner space kept. Space, Hangul and the caret pass the check,
  // and the rest is 5 + 6 + 1 = 12 bytes.
  popup.inputField->SetText("  Hero 가나^ ");
  ASSERT_TRUE(Click(popup.gameObject(), "Box/OkayButton"));
  EXPECT_FALSE(popup.gameObject().activeSelf());
  EXPECT_EQ(store().GetString(SaveKeys::nickname), "Hero 가나^");
  // No frame has passed since the click, so the login has been sent and its answer is still
  // awaited.
  EXPECT_TRUE(logo.indicator->activeSelf());
  EXPECT_EQ(backend->Requests("access").size(), 1u);
  EXPECT_EQ(backend->nickname, "Hero 가나^");
  EXPECT_EQ(ServerMaster::Instance().nickname, "Hero 가나^");
}

TEST_F(UINicknamePopupTest, FourLettersAreEnoughAndEighteenTheMost) {
  // The names of 4 and 18 letters sit on the two bounds. Two Hangul syllables make 6 bytes, and
  // six make 18, the longest allowed.
  for (const char* name : {"abcd", "abcdefghijklmnopqr", "가나", "가나다라마바"}) {
    SCOPED_TRACE(name);
    // Once a nickname is stored, the title logs in without asking. Each name therefore needs a
    // fresh save to see the popup at all.
    Restart();
    UILogo& logo = StartTitle();
    ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
    logo.nicknamePopup->inputField->SetText(name);
    ASSERT_TRUE(Click(logo.nicknamePopup->gameObject(), "Box/OkayButton"));
    EXPECT_EQ(store().GetString(SaveKeys::nickname), name);
    EXPECT_EQ(backend->nickname, name);
  }
}

TEST_F(UILogoTest, LaterLaunchLogsInAtOnceWithTheStoredNicknameAndLoadsTheGame) {
  // Written before the title starts. A stored nickname is what makes the start button skip the
  // popup.
  store().SetString(SaveKeys::nickname, "Stored");
  device.uniqueIdentifier = "device-7";
  device.languageName = "Korean";
  UILogo& logo = StartTitle();
  // The numbers are given as strings, and the count of 3 below shows that the server front
  // converts them.
  backend->answers["access"].push_back(
      {std::string(BackendClient::successState),
       "",
       {{"open_id", "acct-42"}, {"postbox_count", "3"}, {"server_timestamp", "1700000000"}}});

  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  EXPECT_FALSE(logo.nicknamePopup->gameObject().activeSelf());
  EXPECT_TRUE(logo.indicator->activeSelf());
  EXPECT_EQ(backend->Requests("access").size(), 1u);
  EXPECT_EQ(backend->uuid, "device-7");
  EXPECT_EQ(backend->nickname, "Stored");
  EXPECT_EQ(backend->language, "Korean");
  // The request is out but unanswered, so there is no loading text yet either.
  EXPECT_EQ(gameBuilds, 0);
  EXPECT_FALSE(logo.textLoading->gameObject().activeSelf());

  // The answer's frame still shows the title, saying that the battle is being prepared in
  // the start button's place; a later frame builds the game.
  test->Step(1);
  EXPECT_EQ(gameBuilds, 0);
  EXPECT_FALSE(logo.indicator->activeSelf());
  EXPECT_FALSE(logo.startGameButton->gameObject().activeSelf());
  EXPECT_TRUE(logo.textLoading->gameObject().activeInHierarchy());
  EXPECT_EQ(logo.textLoading->text(), Localize("ui.title.loading"));
  // Building is put off to this frame so that the loading text has been drawn before the work
  // begins.
  test->Step(1);
  EXPECT_EQ(gameBuilds, 1);
  ServerMaster& server = ServerMaster::Instance();
  EXPECT_TRUE(server.isInitialize);
  EXPECT_EQ(server.openid, "acct-42");
  EXPECT_EQ(server.PostCount, 3);
  // The title's canvas has gone once the game is built, so the pointer to the logo must not be
  // used from here on.
  EXPECT_EQ(GameObject::FindInScenes("TitleCanvas"), nullptr);
}

TEST_F(UILogoTest, FailedLoginShowsTheErrorAlertAndStaysUntilStartIsPressedAgain) {
  store().SetString(SaveKeys::nickname, "Stored");
  UILogo& logo = StartTitle();
  // Only one failure is queued, so the second attempt gets the default success.
  backend->answers["access"].push_back(Failure("the server is resting"));

  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  test->Step(2);
  UIAlertPopup& alert = *logo.alertPopup;
  ASSERT_TRUE(alert.gameObject().activeInHierarchy());
  EXPECT_EQ(alert.textTitle->text(), "Error");
  EXPECT_EQ(alert.textMessage->text(), "the server is resting");
  // There is nothing to choose between, so the alert offers its okay button alone.
  EXPECT_FALSE(alert.objectCancel->activeSelf());
  EXPECT_FALSE(logo.indicator->activeSelf());
  EXPECT_FALSE(ServerMaster::Instance().isInitialize);
  EXPECT_EQ(gameBuilds, 0);
  EXPECT_FALSE(EventSystem::Current().Click(*logo.startGameButton));  // under the alert

  ASSERT_TRUE(Click(alert.gameObject(), "Box/Okay"));
  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  test->Step(2);
  // The alert does not retry by itself: the second request comes from the second press of start.
  EXPECT_EQ(backend->Requests("access").size(), 2u);
  EXPECT_EQ(gameBuilds, 1);
}

TEST_F(UILogoTest, WithoutABackendTheLoginFailsIntoTheAlert) {
  // Undoes the factory set by the fixture's constructor, so the title starts with no client and
  // the backend pointer stays null.
  ServerMaster::SetClientFactory({});
  store().SetString(SaveKeys::nickname, "Stored");
  UILogo& logo = StartTitle();
  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  test->Step(2);
  EXPECT_TRUE(logo.alertPopup->gameObject().activeSelf());
  // The indicator must go on this path too, or it would stay over the title with no answer to take
  // it away.
  EXPECT_FALSE(logo.indicator->activeSelf());
  EXPECT_EQ(gameBuilds, 0);
}

// The settings popup on a canvas of its own, with the backend attached directly.
class UISettingPopupTest : public ::testing::Test {
 protected:
  UISettingPopupTest() {
    Platform::SetDevice(&device);
    // Set before any popup is built, so that the version label has a known text to show.
    device.version = "1.4.2";
  }
  ~UISettingPopupTest() override {
    // The world is ended by hand while the device is still registered; left to the member
    // destructors, it would go after the device had been removed.
    test.reset();
    Platform::SetDevice(nullptr);
  }

  // Attaches the backend before the popup exists. The popup starts hidden, so tests call Show or
  // open it by its screen name.
  UISettingPopup& Build() {
    auto client = std::make_unique<ScriptedTitleBackend>();
    // The pointer is kept before the move on the next line hands the client to the server front.
    backend = client.get();
    ServerMaster::Instance().Initialize(std::move(client));
    Canvas& canvas = ScreenLayout::CreateCanvas("Main", 10);
    popup = &UISettingPopup::Create(canvas.gameObject());
    return *popup;
  }

  bool Click(std::string_view path) {
    GameObject* object = popup->gameObject().Find(path);
    EXPECT_NE(object, nullptr) << path;
    return object != nullptr && EventSystem::Current().Click(*object->GetComponent<Button>());
  }

  // A finger down on the bar, along it to `share` of its length, and up there.
  static void Drag(Slider& slider, float share) {
    const CanvasRect bar = RectInCanvas(*slider.gameObject().rectTransform());
    const auto at = [&bar](float t) {
      return Vector2{bar.min.x + t * bar.size().x, bar.center().y};
    };
    EventSystem& events = EventSystem::Current();
    // Pressing at the mirrored point makes the drag matter: for 0.4 the finger lands at 0.6 and
    // slides back, so a slider that heard only the press would end up wrong.
    events.PointerDown(at(1.0f - share));
    events.PointerMove(at(share));
    events.PointerUp(at(share));
  }

  // Types the code into the coupon panel and presses use, then lets the answer arrive.
  void UseCoupon(const std::string& code) {
    // Needs the coupon panel to be open, since the use button cannot be clicked while hidden. The
    // two frames afterwards let the backend answer and the popup react.
    popup->inputCoupon->SetText(code);
    ASSERT_TRUE(Click("CouponView/Box/UseButton"));
    test->Step(2);
  }

  std::vector<std::string>& toasts() { return test->toasts().normal; }

  // The backend and popup pointers belong to the world that ends here. Build must be called again
  // before either is used.
  void Restart() {
    test.reset();
    test = std::make_unique<TestWorld>();
    Platform::SetDevice(&device);
  }

  TestDevice device;
  std::unique_ptr<TestWorld> test = std::make_unique<TestWorld>();
  ScriptedTitleBackend* backend = nullptr;
  UISettingPopup* popup = nullptr;
};

TEST_F(UISettingPopupTest, ShowsTheStoredSoundSettingsVersionAndAccountId) {
  // Stored before the popup and the sound service are used: the service holds on to its values, so
  // a later write to the store would not show.
  test->store().SetFloat("bgmvolume", 0.25f);
  test->store().SetFloat("sfxvolume", 0.6f);
  test->store().SetInt("push", 0);
  UISettingPopup& settings = Build();
  // Set after the popup was built but before it is opened, which shows that the label is filled on
  // opening.
  ServerMaster::Instance().openid = "acct-42";
  EXPECT_FALSE(settings.gameObject().activeSelf());

  ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::settingScreen));
  EXPECT_TRUE(settings.gameObject().activeInHierarchy());
  EXPECT_FLOAT_EQ(settings.sliderBGM->value(), 0.25f);
  EXPECT_FLOAT_EQ(settings.sliderSFX->value(), 0.6f);
  EXPECT_FALSE(settings.objectEnablePush->activeSelf());
  EXPECT_TRUE(settings.objectDisablePush->activeSelf());
  EXPECT_EQ(settings.textVersion->text(), "1.4.2");
  EXPECT_EQ(settings.textOpenID->text(), "acct-42");
  EXPECT_FALSE(settings.objectCouponView->activeSelf());
  // The popup has put one entry on the back stack; closing it must take that same entry off again.
  EXPECT_EQ(EscapeAction::Instance().escapeActionList.size(), 1u);

  ASSERT_TRUE(Click("Box/CloseButton"));
  EXPECT_FALSE(settings.gameObject().activeSelf());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());
}

TEST_F(UISettingPopupTest, SlidersAndSwitchChangeTheSoundServiceAndAreSaved) {
  UISettingPopup& settings = Build();
  settings.Show();
  SoundMaster& sound = SoundMaster::Instance();
  // A fresh save has notifications on, so the first press below switches them off.
  ASSERT_TRUE(sound.Push());
  EXPECT_TRUE(settings.objectEnablePush->activeSelf());

  Drag(*settings.sliderBGM, 0.4f);
  Drag(*settings.sliderSFX, 0.9f);
  EXPECT_FLOAT_EQ(sound.BGMVolume(), 0.4f);
  EXPECT_FLOAT_EQ(sound.SFXVolume(), 0.9f);
  EXPECT_FLOAT_EQ(test->store().GetFloat("bgmvolume"), 0.4f);
  EXPECT_FLOAT_EQ(test->store().GetFloat("sfxvolume"), 0.9f);

  ASSERT_TRUE(Click("Box/PushButton"));
  EXPECT_FALSE(sound.Push());
  // The fallback is the opposite of the expected value, so a switch that saved nothing would fail
  // here. The check for 1 below uses 0 in the same way.
  EXPECT_EQ(test->store().GetInt(SaveKeys::push, 1), 0);
  EXPECT_FALSE(settings.objectEnablePush->activeSelf());
  EXPECT_TRUE(settings.objectDisablePush->activeSelf());
  ASSERT_TRUE(Click("Box/PushButton"));
  EXPECT_TRUE(sound.Push());
  EXPECT_EQ(test->store().GetInt(SaveKeys::push, 0), 1);
  EXPECT_TRUE(settings.objectEnablePush->activeSelf());

  // Opening again shows the stored values without writing them back.
  EventSystem::Current().PressBackKey();
  ASSERT_FALSE(settings.gameObject().activeSelf());
  test->store().SetFloat("bgmvolume", 0.7f);  // behind the service's back
  settings.Show();
  // The slider follows the sound service, which still holds 0.4. The store keeping its 0.7 shows
  // that placing the slider did not count as a change and save over it.
  EXPECT_FLOAT_EQ(settings.sliderBGM->value(), 0.4f);
  EXPECT_FLOAT_EQ(test->store().GetFloat("bgmvolume"), 0.7f);
}

TEST_F(UISettingPopupTest, TextSizeAndReducedMotionAreChosenByTapAndSaved) {
  using TextSize = AccessibilitySettings::TextSize;
  UISettingPopup& settings = Build();
  // The marks in button order: normal, large, largest. Comparing the whole row also catches an old
  // mark that was left on.
  const auto marked = [&settings] {
    std::vector<bool> marks;
    for (GameObject* mark : settings.objectTextSizeSelected) marks.push_back(mark->activeSelf());
    return marks;
  };
  // A fresh save: normal text, full motion.
  ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::settingScreen));
  EXPECT_EQ(marked(), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(settings.objectEnableReducedMotion->activeSelf());
  EXPECT_TRUE(settings.objectDisableReducedMotion->activeSelf());

  ASSERT_TRUE(Click("Box/TextSizeButton2"));
  // The fallback of -1 is no valid step, so a missing key cannot pass for a saved one.
  EXPECT_EQ(test->store().GetInt(SaveKeys::textSize, -1), 2);
  EXPECT_EQ(AccessibilitySettings::GetTextSize(), TextSize::Largest);
  EXPECT_EQ(marked(), (std::vector<bool>{false, false, true}));
  ASSERT_TRUE(Click("Box/TextSizeButton1"));
  EXPECT_EQ(test->store().GetInt(SaveKeys::textSize, -1), 1);
  EXPECT_EQ(marked(), (std::vector<bool>{false, true, false}));

  ASSERT_TRUE(Click("Box/ReducedMotionButton"));
  EXPECT_EQ(test->store().GetInt(SaveKeys::reducedMotion, -1), 1);
  EXPECT_FALSE(AccessibilitySettings::MotionAllowed());
  EXPECT_TRUE(settings.objectEnableReducedMotion->activeSelf());
  EXPECT_FALSE(settings.objectDisableReducedMotion->activeSelf());
  // The notification switch beside it is its own.
  EXPECT_TRUE(SoundMaster::Instance().Push());

  // Opened again, the popup shows what the save holds, also what was written behind its back.
  EventSystem::Current().PressBackKey();
  ASSERT_FALSE(settings.gameObject().activeSelf());
  // Unlike the volumes, the text size is read from the store on opening, so this direct write does
  // show up.
  test->store().SetInt(SaveKeys::textSize, 0);
  settings.Show();
  EXPECT_EQ(marked(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(settings.objectEnableReducedMotion->activeSelf());
  // Reduced motion is still on from before, so this press turns it off and stores 0 rather than
  // removing the key.
  ASSERT_TRUE(Click("Box/ReducedMotionButton"));
  EXPECT_EQ(test->store().GetInt(SaveKeys::reducedMotion, -1), 0);
  EXPECT_TRUE(AccessibilitySettings::MotionAllowed());
}

// A value no build of the game writes (a damaged save, or a step a later build added)
// reads as the default instead of a size the screens were never fitted for.
TEST_F(UISettingPopupTest, AStoredTextSizeOutsideTheStepsReadsAsNormal) {
  using TextSize = AccessibilitySettings::TextSize;
  struct Case {
    int32_t stored;
    TextSize size;
    float scale;
  };
  // Steps 0 to 2 have scales of their own. The values just outside on either side, 3 and -1, fall
  // back to normal instead of being clamped to the nearest step.
  for (const Case c : {Case{0, TextSize::Normal, 1.0f}, Case{1, TextSize::Large, 1.15f},
                       Case{2, TextSize::Largest, 1.3f}, Case{3, TextSize::Normal, 1.0f},
                       Case{-1, TextSize::Normal, 1.0f}}) {
    test->store().SetInt(SaveKeys::textSize, c.stored);
    EXPECT_EQ(AccessibilitySettings::GetTextSize(), c.size) << c.stored;
    EXPECT_FLOAT_EQ(AccessibilitySettings::TextScale(), c.scale) << c.stored;
  }
  // Reduced motion takes 1 as on; the 2 here does not count as on, so motion stays allowed.
  test->store().SetInt(SaveKeys::reducedMotion, 2);
  EXPECT_TRUE(AccessibilitySettings::MotionAllowed());
}

TEST_F(UISettingPopupTest, BackClosesTheCouponPanelBeforeThePopup) {
  UISettingPopup& settings = Build();
  settings.Show();
  // Put into the hidden field to show that opening the panel clears what was typed before.
  settings.inputCoupon->SetText("LEFTOVER");
  ASSERT_TRUE(Click("Box/CouponButton"));
  EXPECT_TRUE(settings.objectCouponView->activeSelf());
  EXPECT_EQ(settings.inputCoupon->text(), "");

  // The panel has its own place on the back stack above the popup, so one press closes one layer.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(settings.objectCouponView->activeSelf());
  EXPECT_TRUE(settings.gameObject().activeSelf());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(settings.gameObject().activeSelf());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());

  settings.Show();
  ASSERT_TRUE(Click("Box/CouponButton"));
  ASSERT_TRUE(Click("CouponView/Box/CloseButton"));
  EXPECT_FALSE(settings.objectCouponView->activeSelf());
  EXPECT_TRUE(settings.gameObject().activeSelf());
}

TEST_F(UISettingPopupTest, CouponCodesArePlainCharactersAndNeverSentTwiceInARow) {
  UISettingPopup& settings = Build();
  settings.Show();
  ASSERT_TRUE(Click("Box/CouponButton"));

  // Refused here, before anything is sent.
  for (const char* code : {"WELCOME-1", "<b>X</b>", "caf\u00e9", "코드!"}) {
    SCOPED_TRACE(code);
    // Emptied in each round, so the comparison shows that one attempt gives exactly one toast.
    toasts().clear();
    UseCoupon(code);
    EXPECT_EQ(toasts(), std::vector<std::string>{Localize("ui.stringerror")});
  }
  toasts().clear();
  UseCoupon("");  // nothing typed is the code "sent" last
  // The code last sent starts out empty, so an empty field is caught by the repeat check and not
  // by the character check.
  EXPECT_EQ(toasts(), std::vector<std::string>{Localize("ui.couponerror")});
  EXPECT_TRUE(backend->requests.empty());

  backend->answers["coupon"].push_back(Failure("no such coupon"));
  toasts().clear();
  UseCoupon("WRONG1");
  EXPECT_EQ(backend->Requests("coupon"), std::vector<std::string>{"WRONG1"});
  EXPECT_EQ(toasts(), std::vector<std::string>{Localize("ui.couponerror")});
  EXPECT_EQ(settings.inputCoupon->text(), "");
  // The count goes up for an answer that failed. The codes refused above without being sent have
  // not raised it.
  EXPECT_EQ(settings.tryCount, 1);

  toasts().clear();
  // The field was cleared by the failure, so the same code is typed again. It is stopped before
  // sending and costs no further try.
  UseCoupon("WRONG1");
  EXPECT_EQ(backend->Requests("coupon").size(), 1u);
  EXPECT_EQ(toasts(), std::vector<std::string>{Localize("ui.couponerror")});
  EXPECT_EQ(settings.tryCount, 1);

  // A success: credited by the backend front, the field keeps its text, and the same
  // code is not sent again.
  backend->answers["coupon"].push_back(
      {std::string(BackendClient::successState), "", {{"item_code", "gem"}, {"item_count", "50"}}});
  const int32_t gems = UserData::Instance().Gem();
  toasts().clear();
  // The inner space is accepted. This is the second request of the test, and its 50 gems are
  // credited once.
  UseCoupon("WELCOME 2024");
  EXPECT_EQ(toasts(), std::vector<std::string>{Localize("ui.coupondone")});
  EXPECT_EQ(UserData::Instance().Gem(), gems + 50);
  EXPECT_EQ(settings.inputCoupon->text(), "WELCOME 2024");
  // Pressed directly rather than through UseCoupon, which would type the code again: the field
  // must still hold it.
  ASSERT_TRUE(Click("CouponView/Box/UseButton"));
  test->Step(2);
  EXPECT_EQ(backend->Requests("coupon").size(), 2u);
  EXPECT_EQ(toasts().back(), Localize("ui.couponerror"));
  EXPECT_EQ(UserData::Instance().Gem(), gems + 50);
}

TEST_F(UISettingPopupTest, AfterFourFailedAnswersNoCodeIsSent) {
  UISettingPopup& settings = Build();
  settings.Show();
  ASSERT_TRUE(Click("Box/CouponButton"));
  // Four different codes, because a repeat of the last one would be held back and would not count
  // as a try.
  for (const char* code : {"WRONG1", "WRONG2", "WRONG3", "WRONG4"}) {
    backend->answers["coupon"].push_back(Failure("no such coupon"));
    UseCoupon(code);
  }
  EXPECT_EQ(backend->Requests("coupon").size(), 4u);
  EXPECT_EQ(settings.tryCount, 4);

  toasts().clear();
  // No answer is queued for this code, as it must not be sent. A fifth entry in the request list
  // would show that the limit had let it through.
  UseCoupon("GOOD1");
  EXPECT_EQ(backend->Requests("coupon").size(), 4u);
  EXPECT_EQ(toasts(), std::vector<std::string>{Localize("ui.couponerror")});

  // A success that credits nothing counts as a failure too.
  Restart();
  // A popup in a new world starts counting from zero, so the 1 below comes from this one answer.
  UISettingPopup& fresh = Build();
  fresh.Show();
  ASSERT_TRUE(Click("Box/CouponButton"));
  backend->answers["coupon"].push_back(
      {std::string(BackendClient::successState), "", {{"item_code", "gold"}, {"item_count", "0"}}});
  UseCoupon("EMPTY1");
  EXPECT_EQ(fresh.tryCount, 1);
  EXPECT_EQ(test->toasts().normal.back(), Localize("ui.couponerror"));
}

TEST_F(UISettingPopupTest, AnAnswerAfterThePopupWentStillCreditsAndTouchesNothing) {
  UISettingPopup& settings = Build();
  settings.Show();
  ASSERT_TRUE(Click("Box/CouponButton"));
  backend->answers["coupon"].push_back(
      {std::string(BackendClient::successState), "", {{"item_code", "gold"}, {"item_count", "7"}}});
  const int32_t gold = UserData::Instance().Gold();
  settings.inputCoupon->SetText("LATE1");
  // No frame has passed yet, so the request is waiting in the backend when the popup is destroyed.
  ASSERT_TRUE(Click("CouponView/Box/UseButton"));

  // The scene changes before the backend answers; the service outlives the popup.
  backend->held = true;
  GameObject::Destroy(&settings.gameObject());
  // The answer is held back over these frames so that the popup is really gone before it arrives.
  test->Step(2);
  backend->held = false;
  test->Step(2);
  EXPECT_FALSE(ScreenOpeners::IsRegistered(ScreenNames::settingScreen));
  // The credit is made by the service, which does not need the popup. Only the toast and the field
  // belonged to it, hence no toast below.
  EXPECT_EQ(UserData::Instance().Gold(), gold + 7);
  EXPECT_TRUE(toasts().empty());
}

// Transfer answers that bring no code: a second tap while one is on its way asks nothing
// more, and each failure says why in the player's words.
TEST_F(UISettingPopupTest, TransferFailuresSayWhyAndATapWhileWaitingAsksNothing) {
  UISettingPopup& settings = Build();
  settings.Show();
  backend->held = true;
  ASSERT_TRUE(Click("Box/MoveDataButton"));
  EXPECT_TRUE(MessageMaster::Instance().IsIndicatorShown());
  EXPECT_FALSE(Click("Box/MoveDataButton"));  // under the busy indicator
  // The indicator gives up after a while; the answer is still awaited.
  test->Step(static_cast<int>((MessageMaster::autoHideSeconds + 1.0f) * 60.0f));
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  // The button can be tapped again now that nothing covers it, so the popup itself has to remember
  // that an answer is due. The count of one request below shows that it does.
  ASSERT_TRUE(Click("Box/MoveDataButton"));
  test->Step(2);
  EXPECT_EQ(backend->Requests("transfercreate").size(), 1u);
  backend->answers["transfercreate"].push_back(Failure("no network"));
  backend->held = false;
  test->Step(2);
  EXPECT_EQ(toasts(), std::vector<std::string>{Localize("message.networkerror")});
  EXPECT_FALSE(settings.objectTransferView->activeSelf());

  // The waiting state ended with the failure before, so this tap does send a second request. The
  // state decides the words, not the message.
  backend->answers["transfercreate"].push_back({"429", "too many", {}});
  ASSERT_TRUE(Click("Box/MoveDataButton"));
  test->Step(2);
  EXPECT_EQ(toasts().back(), Localize("ui.transfer.toomanycodes"));
  EXPECT_EQ(backend->Requests("transfercreate").size(), 2u);

  // A code the backend refuses, each refusal its own words; a mistyped one is not sent.
  ASSERT_TRUE(Click("Box/LoadDataButton"));
  // The code to redeem is looked at first and taken only after confirming, so these refusals are
  // queued for the look.
  const struct {
    std::string state;
    const char* key;
  } kRefusals[] = {{"404", "ui.transfer.unknown"},
                   {"410", "ui.transfer.gone"},
                   {"429", "ui.transfer.toomany"},
                   {std::string(BackendClient::networkErrorState), "message.networkerror"}};
  for (const auto& refusal : kRefusals) {
    backend->answers["transferlook"].push_back({refusal.state, "refused", {}});
    // Typed again in each round with its dashes, which are removed before sending: the backend
    // sees the twelve letters alone.
    settings.inputTransferCode->SetText("ABCD-EFGH-JKLM");
    ASSERT_TRUE(Click("LoadView/Box/RedeemButton"));
    test->Step(2);
    EXPECT_EQ(toasts().back(), Localize(refusal.key)) << refusal.state;
    // A refusal leaves the panel open, so the player can correct the code and try again.
    EXPECT_TRUE(settings.objectLoadView->activeSelf());
  }
  // One look for each refusal in the table, with the same code in all of them: unlike coupons, a
  // code may be sent again.
  EXPECT_EQ(backend->Requests("transferlook"),
            std::vector<std::string>(std::size(kRefusals), "ABCDEFGHJKLM"));
  // Eight letters instead of twelve. The toast is there without a frame passing, because the check
  // is made before anything is sent.
  settings.inputTransferCode->SetText("ABCD-EFGH");
  ASSERT_TRUE(Click("LoadView/Box/RedeemButton"));
  EXPECT_EQ(toasts().back(), Localize("ui.transfer.codeerror"));
  EXPECT_EQ(backend->Requests("transferlook").size(), std::size(kRefusals));

  // Looked at, then taken by another device before this one confirms: nothing to load.
  const std::string save = R"({"format":"endless-vanguard-save","version":1,"rows":[]})";
  // A successful look brings the save itself, which opens the confirmation. The empty list of rows
  // is enough for that.
  backend->answers["transferlook"].push_back(
      {std::string(BackendClient::successState), "", {{"save", save}}});
  backend->answers["transferredeem"].push_back({"410", "used", {}});
  settings.inputTransferCode->SetText("ABCD-EFGH-JKLM");
  ASSERT_TRUE(Click("LoadView/Box/RedeemButton"));
  test->Step(2);
  ASSERT_TRUE(settings.objectConfirmView->activeSelf());
  // Looking does not use up the code. It is redeemed only when the player confirms, so backing out
  // before that costs nothing.
  EXPECT_TRUE(backend->Requests("transferredeem").empty());
  ASSERT_TRUE(Click("ConfirmView/Box/ConfirmButton"));
  test->Step(2);
  EXPECT_EQ(backend->Requests("transferredeem"), std::vector<std::string>{"ABCDEFGHJKLM"});
  EXPECT_EQ(toasts().back(), Localize("ui.transfer.gone"));
  // The confirmation closes although nothing was loaded, and the settings popup stays open beneath
  // it.
  EXPECT_FALSE(settings.objectConfirmView->activeSelf());
  EXPECT_TRUE(settings.gameObject().activeSelf());
}

}  // namespace
}  // namespace vanguard
