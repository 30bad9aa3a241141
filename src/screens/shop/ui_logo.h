#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/subscription.h"

namespace vanguard {

class Button;
class GameObject;
class Text;
class UIAlertPopup;
class UINicknamePopup;

// The title screen: starts the online services once, asks a new player for a nickname,
// logs the device in and then loads the game. A failed login leaves the player here with
// the backend's message, free to press start again.
class UILogo final : public Component {
 public:
  static constexpr std::string_view defaultNickname = "Player";
  static constexpr std::string_view errorTitle = "Error";
  static constexpr int targetFrameRate = 60;

  // Builds the screen with its busy mark, alert and nickname popup under `parent` (the
  // title canvas) and answers its component.
  static UILogo& Create(GameObject& parent);

  // The nickname the player chose, or defaultNickname before they have chosen one.
  static std::string SavedNickname();

  void OnClickStartGame();
  void AccessServer();

  Button* startGameButton = nullptr;
  GameObject* indicator = nullptr;
  // "Preparing the battle...", shown from the login's success until the game replaces the title.
  Text* textLoading = nullptr;
  UIAlertPopup* alertPopup = nullptr;
  UINicknamePopup* nicknamePopup = nullptr;

 protected:
  void Start() override;

 private:
  Routine LoadGameNextFrame();

  Subscription startClicked_;
  // The login answer comes from a service that outlives the scene; it checks this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vanguard
