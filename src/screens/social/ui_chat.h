#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/subscription.h"
#include "online/chat_master.h"

namespace vanguard {

class Button;
class GameObject;
class InputField;
class ScrollView;
class UIChatCell;

// The chat popup: the latest lines of the channel, collected from the start of the game
// scene whether or not the popup is open, and the player's own line to send.
class UIChat final : public Component {
 public:
  // Builds the popup, hidden, as a full-screen child of `parent` (the main screen's
  // canvas) with one row per kept line, starts collecting lines, registers it as the main
  // screen's chat screen while it lives and answers its component.
  static UIChat& Create(GameObject& parent);

  // Starts collecting lines; creation calls it, before the main screen connects the chat.
  void Initialize();
  void NewChatUpdated(const ChatData& data);
  void Show();
  void UpdateCells();
  void OnClickSend();
  // The Enter key in the input: sends as the button would, and keeps the focus there for
  // the next line.
  void OnSubmit();
  void OnClickClose();
  bool BackButtonClicked();

  InputField* inputField = nullptr;
  ScrollView* scrollView = nullptr;
  Button* buttonSend = nullptr;
  std::vector<UIChatCell*> cells;
  std::deque<ChatData> chattings;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Enables sending once a connection joins the channel, unless the popup is gone by then.
  std::function<void(bool)> EnableSendOnJoin();
  void Send();

  Subscription newChatUpdated_;
  std::vector<Subscription> clicks_;
  Subscription submitted_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
