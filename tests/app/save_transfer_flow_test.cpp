// Moving a save between two devices as players do it, through the settings popup: one
// device taps "Transfer data" and reads the code off its screen, the other taps "Load
// data", types it, compares the two saves and confirms. Over the game's own backend and
// over a running vanguard-server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/game_scene.h"
#include "battle/stage_master.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/save_backups.h"
#include "engine/save_import.h"
#include "engine/sha256.h"
#include "engine/sqlite_preferences_store.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "net/embedded_backend_client.h"
#include "net/http_backend_client_adapter.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "progress/save_keys.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_setting_popup.h"
#include "support/server_program.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

enum class Route { Embedded, ServerProgram };

class SaveTransferFlowTest : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    if (GetParam() == Route::ServerProgram) {
      program = std::make_unique<ServerProgram>(folder / "server");
      fs::create_directories(folder / "server");
      port = program->Start();
      ASSERT_NE(port, 0);
    }
  }

  void TearDown() override { LeaveDevice(); }

  // The device's save as its player left it (amethysts for a mark the battle does not
  // change), then the game on it, logged in.
  void StartDevice(const std::string& name, int32_t gem, int32_t stage, float musicVolume) {
    LeaveDevice();
    TestWorld::Options options;
    options.saveFile = folder / (name + ".db");
    world = std::make_unique<TestWorld>(options);
    device.uniqueIdentifier = "device-" + name;
    Platform::SetDevice(&device);
    save = dynamic_cast<SqlitePreferencesStore*>(&world->store());
    ASSERT_NE(save, nullptr);
    if (!save->HasKey(SaveKeys::gold)) {
      save->SetInt(SaveKeys::gold, 10);
      save->SetInt(SaveKeys::gem, gem);
      save->SetInt(SaveKeys::lastPlayingStage, stage);
      save->SetInt(SaveKeys::lastClearedStage, stage + 2);
      save->SetFloat(SaveKeys::bgmVolume, musicVolume);
      save->SetInt(SaveKeys::reducedMotion, musicVolume > 0.5f ? 1 : 0);
    }
    import = std::make_unique<SaveImport>(*save, Backups(name));
    SaveImport::Register(import.get());

    std::unique_ptr<BackendClient> client;
    if (GetParam() == Route::Embedded) {
      fs::create_directories(folder / "shared");
      auto embedded = std::make_unique<EmbeddedBackendClient>(folder / "shared");
      embedded_ = embedded.get();
      client = std::move(embedded);
    } else {
      backend::HttpBackendClient::Timeouts timeouts;
      timeouts.connect = std::chrono::seconds(2);
      timeouts.request = std::chrono::seconds(5);
      client = std::make_unique<HttpBackendClientAdapter>(
          backend::HttpEndpoint{"127.0.0.1", port, ""}, timeouts);
    }
    ServerMaster& server = ServerMaster::Instance();
    server.uuid = device.uniqueIdentifier;
    server.nickname = "Tester";
    server.Initialize(std::move(client));
    bool loggedIn = false;
    server.AccessEvent([&](bool success, const std::string&) { loggedIn = success; });
    ASSERT_TRUE(FramesUntil([&] { return loggedIn; })) << Output();

    GameScene::Register(world->world().sceneManager());
    world->world().sceneManager().LoadScene(GameScene::sceneName);
    ASSERT_TRUE(FramesUntil([] { return UIMain::Instance() != nullptr; }));
    // What the screens say is kept here rather than faded in and out.
    Toasts::Register(&world->toasts());
  }

  void LeaveDevice() {
    SaveImport::Register(nullptr);
    world.reset();
    import.reset();
    embedded_ = nullptr;
    Platform::SetDevice(nullptr);
  }

  fs::path Backups(const std::string& name) const { return folder / (name + "-backups"); }

  std::string Output() const { return program ? program->output() : std::string(); }

  // Frames in real time until the condition holds (answers come from another thread or
  // process).
  bool FramesUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      world->Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }

  static bool Tap(GameObject& root, std::string_view path) {
    GameObject* object = root.Find(path);
    return object != nullptr && object->GetComponent<Button>() != nullptr &&
           EventSystem::Current().Click(*object->GetComponent<Button>());
  }

  UISettingPopup& OpenSettings() {
    GameObject& hub = UIMain::Instance()->gameObject();
    EXPECT_TRUE(Tap(hub, "ButtonSetting"));
    UISettingPopup* popup = hub.GetComponentInChildren<UISettingPopup>(true);
    EXPECT_NE(popup, nullptr);
    EXPECT_TRUE(popup->gameObject().activeInHierarchy());
    return *popup;
  }

  // Taps "Transfer data" and reads the code off the screen; the gold the battle had paid
  // by then went with it.
  std::string MakeCode() {
    UISettingPopup& popup = OpenSettings();
    uploadedGold = save->GetInt(SaveKeys::gold);
    EXPECT_TRUE(Tap(popup.gameObject(), "Box/MoveDataButton"));
    EXPECT_TRUE(FramesUntil([&] { return popup.objectTransferView->activeSelf(); })) << Output();
    return popup.textTransferCode->text();
  }

  // Taps "Load data", types the code and asks for it.
  UISettingPopup& TypeCode(const std::string& code) {
    UISettingPopup& popup = OpenSettings();
    EXPECT_TRUE(Tap(popup.gameObject(), "Box/LoadDataButton"));
    EXPECT_TRUE(popup.objectLoadView->activeSelf());
    popup.inputTransferCode->SetText(code);
    EXPECT_TRUE(Tap(popup.gameObject(), "LoadView/Box/RedeemButton"));
    return popup;
  }

  bool Toasted(const std::string& key) {
    const std::string text = Localize(key);
    return FramesUntil([&] {
      const auto& shown = world->toasts().normal;
      return std::find(shown.begin(), shown.end(), text) != shown.end();
    });
  }

  static std::vector<std::string> Texts(const std::vector<Text*>& labels) {
    std::vector<std::string> texts;
    for (const Text* label : labels) texts.push_back(label->text());
    return texts;
  }

  TempFolder folder;
  std::unique_ptr<ServerProgram> program;
  uint16_t port = 0;
  TestDevice device;
  std::unique_ptr<TestWorld> world;
  SqlitePreferencesStore* save = nullptr;
  std::unique_ptr<SaveImport> import;
  EmbeddedBackendClient* embedded_ = nullptr;
  int32_t uploadedGold = 0;
};

std::string Whole(int32_t value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

TEST_P(SaveTransferFlowTest, ASaveMovesOnceToAnotherDeviceWhichKeepsABackupOfItsOwn) {
  StartDevice("old", 4321, 37, 0.2f);
  UserData::Instance().AddCharacter(*UserData::Instance().Characters().back(), 2);
  const std::string code = MakeCode();
  // Grouped for reading: three fours of the backend's twelve.
  ASSERT_EQ(code.size(), 14u) << code;
  EXPECT_EQ(code[4], '-');
  UISettingPopup& made =
      *UIMain::Instance()->gameObject().GetComponentInChildren<UISettingPopup>(true);
  EXPECT_NE(made.textTransferInfo->text().find("(UTC)"), std::string::npos);
  // Back closes the code, then the settings.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(made.objectTransferView->activeSelf());
  EXPECT_TRUE(made.gameObject().activeSelf());

  StartDevice("new", 10, 3, 0.9f);
  std::string typed = code;
  std::transform(typed.begin(), typed.end(), typed.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  UISettingPopup& popup = TypeCode(typed);
  ASSERT_TRUE(FramesUntil([&] { return popup.objectConfirmView->activeSelf(); })) << Output();
  EXPECT_FALSE(popup.objectLoadView->activeSelf());
  // Stage, best stage, heroes and gold: this device's, then the incoming save's.
  EXPECT_EQ(Texts(popup.textCurrentSave),
            (std::vector<std::string>{"3", "5", "3", Whole(UserData::Instance().Gold())}));
  EXPECT_EQ(Texts(popup.textIncomingSave),
            (std::vector<std::string>{"37", "39", "4", Whole(uploadedGold)}));

  ASSERT_TRUE(Tap(popup.gameObject(), "ConfirmView/Box/ConfirmButton"));
  // The game scene again, on the incoming save.
  ASSERT_TRUE(FramesUntil([&] {
    return StageMaster::instance != nullptr && StageMaster::instance->stageNumber == 37 &&
           UIMain::Instance() != nullptr;
  }));
  world->Step(3);
  UserData& user = UserData::Instance();
  EXPECT_EQ(user.Gem(), 4321);
  EXPECT_GE(user.Gold(), uploadedGold);
  EXPECT_EQ(user.LastClearedStage(), 39);
  EXPECT_EQ(StageMaster::instance->stageNumber, 37);
  EXPECT_EQ(UIMain::Instance()->textGold->text(), Whole(user.Gold()));
  EXPECT_EQ(std::count_if(user.Characters().begin(), user.Characters().end(),
                          [](const CharacterInfo* info) { return info->IsOwned(); }),
            4);
  // The device's own sound stays as it was set here.
  EXPECT_FLOAT_EQ(save->GetFloat(SaveKeys::bgmVolume), 0.9f);
  EXPECT_FLOAT_EQ(SoundMaster::Instance().BGMVolume(), 0.9f);
  EXPECT_EQ(save->GetInt(SaveKeys::reducedMotion), 1);

  // What it replaced is in the backups, whole.
  const std::vector<fs::path> backups = SaveBackups(Backups("new")).List();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_NE(backups[0].filename().string().find("-import"), std::string::npos);
  {
    const SqlitePreferencesStore kept(backups[0]);
    EXPECT_EQ(kept.GetInt(SaveKeys::gem), 10);
    EXPECT_EQ(kept.GetInt(SaveKeys::lastPlayingStage), 3);
  }

  // The save went to disk: the next start of the game finds it.
  StartDevice("new", 0, 1, 0.0f);
  EXPECT_EQ(UserData::Instance().Gem(), 4321);

  // A code moves a save once.
  UISettingPopup& again = TypeCode(code);
  EXPECT_TRUE(Toasted("ui.transfer.gone")) << Output();
  EXPECT_FALSE(again.objectConfirmView->activeSelf());
  EXPECT_EQ(UserData::Instance().Gem(), 4321);
}

TEST_P(SaveTransferFlowTest, ACodeThatCannotBeTakenSaysWhyAndChangesNothing) {
  StartDevice("new", 10, 3, 0.9f);
  UISettingPopup& popup = TypeCode("ABC-12");
  EXPECT_TRUE(Toasted("ui.transfer.codeerror"));
  EXPECT_TRUE(popup.objectLoadView->activeSelf());

  popup.inputTransferCode->SetText("AAAA BBBB CCCC");
  ASSERT_TRUE(Tap(popup.gameObject(), "LoadView/Box/RedeemButton"));
  EXPECT_TRUE(Toasted("ui.transfer.unknown")) << Output();
  EXPECT_FALSE(popup.objectConfirmView->activeSelf());

  // Back closes the code entry, then the settings.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup.objectLoadView->activeSelf());
  EXPECT_TRUE(popup.gameObject().activeSelf());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup.gameObject().activeSelf());
  EXPECT_EQ(UserData::Instance().Gem(), 10);
  EXPECT_TRUE(SaveBackups(Backups("new")).List().empty());
}

// The comparison only looks: cancelled, it keeps this save and leaves the code for later.
TEST_P(SaveTransferFlowTest, CancellingTheComparisonKeepsThisSaveAndTheCode) {
  StartDevice("old", 4321, 37, 0.2f);
  const std::string code = MakeCode();
  StartDevice("new", 10, 3, 0.9f);
  UISettingPopup& popup = TypeCode(code);
  ASSERT_TRUE(FramesUntil([&] { return popup.objectConfirmView->activeSelf(); }));
  ASSERT_TRUE(Tap(popup.gameObject(), "ConfirmView/Box/CancelButton"));
  EXPECT_FALSE(popup.objectConfirmView->activeSelf());
  world->Step(5);
  EXPECT_EQ(UserData::Instance().Gem(), 10);
  EXPECT_EQ(save->GetInt(SaveKeys::gem), 10);
  EXPECT_TRUE(SaveBackups(Backups("new")).List().empty());

  EventSystem::Current().PressBackKey();
  UISettingPopup& later = TypeCode(code);
  ASSERT_TRUE(FramesUntil([&] { return later.objectConfirmView->activeSelf(); })) << Output();
  ASSERT_TRUE(Tap(later.gameObject(), "ConfirmView/Box/ConfirmButton"));
  ASSERT_TRUE(FramesUntil([] { return UserData::Instance().Gem() == 4321; })) << Output();
}

INSTANTIATE_TEST_SUITE_P(Routes, SaveTransferFlowTest,
                         ::testing::Values(Route::Embedded, Route::ServerProgram),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           return info.param == Route::Embedded ? "Embedded" : "ServerProgram";
                         });

// Over the game's own backend, whose storage a test can reach: a code whose save is not one
// of this game's is refused with the reason, and this save stays as it was.
class SaveTransferRefusalTest : public SaveTransferFlowTest {};

TEST_P(SaveTransferRefusalTest, ASaveThatIsNotOneOfOursIsRefused) {
  StartDevice("new", 10, 3, 0.9f);
  ASSERT_NE(embedded_, nullptr);
  const std::string openId = ServerMaster::Instance().openid;
  const int64_t now = backend::BackendCore::SystemSeconds();
  for (
      const auto& [code, text] : std::vector<std::pair<std::string, std::string>>{
          {"AAAABBBBCCC2", "not a save at all"},
          {"AAAABBBBCCC3", R"({"format":"another-game","version":1,"rows":[]})"},
          {"AAAABBBBCCC4",
           R"({"format":"endless-vanguard-save","version":1,"rows":[{"key":"gold","kind":0,"value":"lots"}]})"}}) {
    SCOPED_TRACE(code);
    embedded_->Core().storage().CreateTransfer(Sha256::Hex(code), openId, text, now, now + 3600,
                                               100);
    world->toasts().normal.clear();
    UISettingPopup& popup = TypeCode(code);
    EXPECT_TRUE(Toasted("ui.transfer.notasave"));
    EXPECT_FALSE(popup.objectConfirmView->activeSelf());
    EventSystem::Current().PressBackKey();
    EventSystem::Current().PressBackKey();
  }
  EXPECT_EQ(UserData::Instance().Gem(), 10);
  EXPECT_TRUE(SaveBackups(Backups("new")).List().empty());
}

INSTANTIATE_TEST_SUITE_P(Embedded, SaveTransferRefusalTest, ::testing::Values(Route::Embedded),
                         [](const ::testing::TestParamInfo<Route>&) { return "Embedded"; });

}  // namespace
}  // namespace vanguard
