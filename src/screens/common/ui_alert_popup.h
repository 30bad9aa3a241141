#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class Text;

// A modal box with a title, a message and one or two buttons, each running an optional
// callback. It is not on the back-button stack: an alert is answered with its buttons.
class UIAlertPopup final : public Component {
 public:
  // Builds the popup, hidden, as a full-screen child of `parent` (a canvas or an
  // element filling one) and answers its component.
  static UIAlertPopup& Create(GameObject& parent);

  // The alert of the scene that is up (the main screen's, or the title screen's), where the
  // screens built on the main screen show theirs; set on creation, cleared when it goes.
  static UIAlertPopup* Current() { return current_; }

  ~UIAlertPopup() override;

  // `title` and `message` are shown as given (the caller localizes them); the keys name
  // the button captions, "ui.okay" and "ui.cancel" when empty.
  void Show(std::string title, std::string message, bool useTwoButton,
            std::function<void()> okayCallback = {}, std::function<void()> cancelCallback = {},
            std::string okayKey = {}, std::string cancelKey = {});

  void OnClickOkayButton();
  void OnClickCancelButton();

  Text* textTitle = nullptr;
  Text* textMessage = nullptr;
  Text* textOkay = nullptr;
  Text* textCancel = nullptr;
  GameObject* objectOkay = nullptr;
  GameObject* objectCancel = nullptr;
  std::function<void()> okayButton;
  std::function<void()> cancelButton;

 private:
  void Answer(bool okay);

  static inline UIAlertPopup* current_ = nullptr;

  Subscription okayClicked_;
  Subscription cancelClicked_;
};

}  // namespace vanguard
