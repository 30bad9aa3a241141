#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class InputField;
class Text;

// Asks a new player for a nickname and checks it. It has no cancel: the title screen
// cannot log in without a name, so the popup stays until the name passes.
class UINicknamePopup final : public Component {
 public:
  static constexpr int32_t minimumLength = 4;
  static constexpr int32_t maximumLength = 18;

  // Builds the popup, hidden, as a full-screen child of `parent` and answers its component.
  static UINicknamePopup& Create(GameObject& parent);

  // `done` receives the accepted nickname, once.
  void Show(std::function<void(const std::string&)> done);
  void OnClickOkayButton();

  InputField* inputField = nullptr;
  Text* textInfo = nullptr;
  std::function<void(const std::string&)> taskDone;

 private:
  Subscription okayClicked_;
};

}  // namespace vanguard
