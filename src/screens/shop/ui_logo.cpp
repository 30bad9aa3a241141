/*
 * Builds the title screen in code and carries the player from the first tap to the game scene. The
 * start button leads to OnClickStartGame, which goes straight to AccessServer when a nickname is
 * stored and through the nickname popup otherwise. AccessServer logs the device in and, on
 * success, starts the routine that loads the game scene one frame later. The callbacks handed to
 * the popup and to the server hold a weak pointer to alive_, so an answer that comes after the
 * component is gone returns before it touches a member.
 */
#include "screens/shop/ui_logo.h"

#include <string>

#include "definitions/enums.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "online/ad_master.h"
#include "online/analytics_master.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/save_keys.h"
#include "screens/common/local_notification.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/ui_alert_popup.h"
#include "screens/shop/ui_nickname_popup.h"

namespace vanguard {

UILogo& UILogo::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UILogo", parent);
  UILogo& logo = root.AddComponent<UILogo>();

  GameObject& name = ScreenLayout::CreateElement("Logo", root, {0.0f, 260.0f}, {700.0f, 200.0f});
  ScreenLayout::AddLabel(name, 76, kTheme.text.title).SetText("Endless Vanguard");

  GameObject& start =
      ScreenLayout::CreateElement("StartGameButton", root, {0.0f, -360.0f}, {520.0f, 120.0f});
  Image& background = ScreenLayout::AddPanel(start, kTheme.button.primary, true);
  logo.startGameButton = &start.AddComponent<Button>();
  logo.startGameButton->SetTargetGraphic(&background);
  GameObject& caption = ScreenLayout::CreateStretched("Text", start);
  ScreenLayout::AddLabel(caption, 40, kTheme.text.normal).SetText(Localize("ui.title.start"));
  // Kept in a member, which ties the handler and the reference it captures to the component's own
  // lifetime.
  logo.startClicked_ =
      logo.startGameButton->onClick.Subscribe([&logo] { logo.OnClickStartGame(); });

  // In the start button's place once the login is through: building the battle and
  // drawing its first frame takes a moment, which this caption covers.
  GameObject& loading =
      ScreenLayout::CreateElement("Loading", root, {0.0f, -360.0f}, {700.0f, 120.0f});
  logo.textLoading = &ScreenLayout::AddLabel(loading, 40, kTheme.text.normal);
  logo.textLoading->SetText(Localize("ui.title.loading"));
  loading.SetActive(false);

  // Both popups are made after the start button and the loading caption, so as later siblings they
  // are drawn over them.
  logo.nicknamePopup = &UINicknamePopup::Create(root);
  logo.alertPopup = &UIAlertPopup::Create(root);

  // Last, so that it covers the start button while a login is under way.
  GameObject& indicator = ScreenLayout::CreateStretched("Indicator", root);
  ScreenLayout::AddPanel(indicator, kTheme.surface.shadeLight, true);
  GameObject& mark = ScreenLayout::CreateElement("Mark", indicator, {0.0f, 0.0f}, {200.0f, 120.0f});
  ScreenLayout::AddLabel(mark, 72, kTheme.text.normal).SetText("⏳");
  indicator.SetActive(false);
  logo.indicator = &indicator;
  return logo;
}

void UILogo::Start() {
  ServerMaster::Instance().Initialize();
  AnalyticsMaster::Instance().Initialize();
  ADMaster::Instance().InitializeMediation("", std::string(ADMaster::buildInterstitialAdUnit),
                                           std::string(ADMaster::buildRewardedVideoAdUnit),
                                           BannerPosition::BottomCenter);
  AnalyticsMaster::Instance().InitializeSecondClient();
  Time::SetTargetFrameRate(targetFrameRate);
  LocalNotification::CancelAllNotifications();
}

// Reads the store on each call instead of keeping a copy, so AccessServer sees a name that the
// popup stored a moment before.
std::string UILogo::SavedNickname() {
  return Platform::Preferences().GetString(SaveKeys::nickname, std::string(defaultNickname));
}

void UILogo::OnClickStartGame() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // The presence of the key decides, not its value. defaultNickname is just a fallback for reading
  // and is not written here, so it does not make a new player skip the popup.
  if (Platform::Preferences().HasKey(SaveKeys::nickname)) {
    AccessServer();
    return;
  }
  nicknamePopup->Show([this, alive = std::weak_ptr<bool>(alive_)](const std::string& nickname) {
    if (alive.expired()) return;
    // Stored before the login, because AccessServer reads the name back through SavedNickname.
    Platform::Preferences().SetString(SaveKeys::nickname, nickname);
    AccessServer();
  });
}

// Building the battle and drawing its first frame is the longest frame of the start; the
// window shows this frame's picture meanwhile, so this frame must show the caption first.
Routine UILogo::LoadGameNextFrame() {
  co_await WaitForFrames(1);
  World::Current()->sceneManager().LoadScene(ScreenNames::gameScene);
}

void UILogo::AccessServer() {
  ServerMaster& server = ServerMaster::Instance();
  server.uuid = Platform::GetDevice().UniqueIdentifier();
  server.nickname = SavedNickname();
  // Raised before the request and lowered by its answer, so the start button stays covered and a
  // second login is not begun meanwhile.
  indicator->SetActive(true);
  server.AccessEvent(
      [this, alive = std::weak_ptr<bool>(alive_)](bool success, const std::string& message) {
        if (alive.expired()) return;
        indicator->SetActive(false);
        if (success) {
          // Hidden on success alone: the caption takes its place while the game loads. After a
          // failure the button is still there under the alert for another try.
          startGameButton->gameObject().SetActive(false);
          textLoading->gameObject().SetActive(true);
          StartRoutine(LoadGameNextFrame());
        } else {
          alertPopup->Show(std::string(errorTitle), message, false);
        }
      },
      false);
}

}  // namespace vanguard
