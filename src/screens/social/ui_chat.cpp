#include "screens/social/ui_chat.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_margins.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/social/ui_chat_cell.h"

namespace vanguard {
namespace {

constexpr Vector2 kChatBoxSize{700.0f, 1160.0f};
constexpr float kListWidth = 660.0f;
constexpr float kListHeight = 900.0f;
constexpr float kRowGap = 8.0f;

// A sender's identity "{openid},{nickname},{stage}"; missing parts read as empty, so a
// line from an odd sender still shows.
struct Identity {
  std::string openid;
  std::string nickname;
  std::string stage;
};

Identity SplitIdentity(const std::string& sender) {
  Identity identity;
  const std::size_t first = sender.find(',');
  identity.openid = sender.substr(0, first);
  if (first == std::string::npos) return identity;
  const std::size_t second = sender.find(',', first + 1);
  identity.nickname = sender.substr(first + 1, second - first - 1);
  if (second != std::string::npos) identity.stage = sender.substr(second + 1);
  return identity;
}

}  // namespace

UIChat& UIChat::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIChat", parent);
  root.SetActive(false);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UIChat& popup = root.AddComponent<UIChat>();
  auto on = [&popup](Button& button, void (UIChat::*handler)()) {
    popup.clicks_.push_back(button.onClick.Subscribe([&popup, handler] { (popup.*handler)(); }));
  };

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, kChatBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  const float top = kChatBoxSize.y / 2.0f;
  GameObject& title =
      ScreenLayout::CreateElement("Title", box, {0.0f, top - 55.0f}, {480.0f, 70.0f});
  ScreenLayout::AddLabel(title, 42, kTheme.text.title).SetText(Localize("ui.chat.title"));
  on(ScreenLayout::CreateButton(box, "CloseButton", {kChatBoxSize.x / 2.0f - 60.0f, top - 55.0f},
                                {80.0f, 80.0f}, kTheme.button.neutral, "X", 30),
     &UIChat::OnClickClose);

  // The rows hang from the top of the content, oldest first; the content grows with the
  // rows shown, so the view scrolls exactly as far as there are lines.
  GameObject& list = ScreenLayout::CreateElement(
      "ScrollView", box, {0.0f, top - 110.0f - kListHeight / 2.0f}, {kListWidth, kListHeight});
  ScreenLayout::AddPanel(list, kTheme.surface.chatWell, true);
  popup.scrollView = &list.AddComponent<ScrollView>();
  GameObject& content = ScreenLayout::CreateElement("Content", list, {}, {kListWidth, 0.0f});
  RectTransform& contentRect = *content.rectTransform();
  contentRect.SetAnchorMin({0.5f, 1.0f});
  contentRect.SetAnchorMax({0.5f, 1.0f});
  contentRect.SetPivot({0.5f, 1.0f});
  LayoutMargins& rows = content.AddComponent<LayoutMargins>();
  rows.SetSpacing(kRowGap);
  rows.SetPadding({0.0f, 0.0f, kRowGap, kRowGap});
  rows.SetFitContent(true);
  popup.scrollView->SetContent(&contentRect);
  for (int32_t i = 0; i < ChatMaster::keptLineCount; ++i) {
    popup.cells.push_back(&UIChatCell::Create(content, kListWidth));
  }

  // The entry: what is typed shows as plain text, and stops at the length a line may have.
  const float bottom = -kChatBoxSize.y / 2.0f + 70.0f;
  GameObject& field =
      ScreenLayout::CreateElement("InputField", box, {-95.0f, bottom}, {470.0f, 90.0f});
  Image& fieldBackground = ScreenLayout::AddPanel(field, kTheme.surface.chatWell, true);
  InputField& input = field.AddComponent<InputField>();
  input.SetTargetGraphic(&fieldBackground);
  input.SetCharacterLimit(ChatMaster::maximumMessageLength);
  GameObject& typed = ScreenLayout::CreateStretched("Text", field);
  input.SetTextComponent(&ScreenLayout::AddLabel(typed, 26, kTheme.text.normal));
  GameObject& hint = ScreenLayout::CreateStretched("Placeholder", field);
  Text& placeholder = ScreenLayout::AddLabel(hint, 26, kTheme.text.hint);
  placeholder.SetText(Localize("ui.chat.placeholder"));
  input.SetPlaceholder(&placeholder);
  popup.inputField = &input;
  popup.submitted_ = input.onSubmit.Subscribe([&popup](const std::string&) { popup.OnSubmit(); });

  Button& send = ScreenLayout::CreateButton(box, "ButtonSend", {240.0f, bottom}, {170.0f, 90.0f},
                                            kTheme.button.primary, Localize("ui.chat.send"));
  on(send, &UIChat::OnClickSend);
  send.SetInteractable(false);
  popup.buttonSend = &send;

  // Lines are collected from here on, open or not, before the main screen connects the chat.
  popup.Initialize();
  popup.opener_ =
      ScreenOpeners::Register(std::string(ScreenNames::chatScreen), [&popup] { popup.Show(); });
  return popup;
}

void UIChat::Initialize() {
  newChatUpdated_ =
      ChatMaster::NewChatUpdated.Subscribe([this](const ChatData& data) { NewChatUpdated(data); });
}

void UIChat::NewChatUpdated(const ChatData& data) {
  chattings.push_back(data);
  while (chattings.size() > static_cast<std::size_t>(ChatMaster::keptLineCount)) {
    chattings.pop_front();
  }
  UpdateCells();
}

void UIChat::Show() {
  gameObject().SetActive(true);
}

void UIChat::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  EscapeAction::Instance().AddEscapeAction({this, &UIChat::BackButtonClicked});
  buttonSend->SetInteractable(false);
  ChatMaster& chat = ChatMaster::Instance();
  const ChatClient::State state = chat.State();
  if (state == ChatClient::State::Uninitialized || state == ChatClient::State::Disconnected) {
    chat.Initialize(EnableSendOnJoin());
  } else {
    buttonSend->SetInteractable(state == ChatClient::State::ConnectedToFrontEnd);
    // Opened while the connection is still on its way: sending opens when it joins,
    // rather than only at the next opening.
    if (state == ChatClient::State::Connecting) {
      chat.initializeTaskDone = [earlier = std::move(chat.initializeTaskDone),
                                 enable = EnableSendOnJoin()](bool success) {
        if (earlier) earlier(success);
        enable(success);
      };
    }
  }
  UpdateCells();
}

std::function<void(bool)> UIChat::EnableSendOnJoin() {
  return [this, alive = std::weak_ptr<bool>(alive_)](bool success) {
    if (!alive.expired()) buttonSend->SetInteractable(success);
  };
}

void UIChat::OnDisable() {
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UIChat::BackButtonClicked});
  }
}

void UIChat::UpdateCells() {
  const std::string& openid = ServerMaster::Instance().openid;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    UIChatCell& cell = *cells[i];
    if (i >= chattings.size()) {
      cell.gameObject().SetActive(false);
      continue;
    }
    const ChatData& line = chattings[i];
    const Identity sender = SplitIdentity(line.sender);
    // Before a login there is no account id, and no line is this player's.
    const bool isMine = !openid.empty() && sender.openid == openid;
    cell.Show(isMine, line.isSpecial, sender.nickname, sender.stage, line.message);
    cell.gameObject().SetActive(true);
  }
  // The newest line is the one to read.
  if (auto* rows = scrollView->content()->gameObject().GetComponent<LayoutMargins>()) {
    rows->Rebuild();
  }
  scrollView->SetVerticalNormalizedPosition(0.0f);
}

void UIChat::OnClickSend() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  Send();
}

void UIChat::OnSubmit() {
  // Not joined: the line stays typed, as it does beside the disabled button.
  if (buttonSend->IsInteractable()) Send();
  inputField->ActivateInputField();
}

void UIChat::Send() {
  // Only the game itself posts announcements, and they are marked with underscores.
  std::string message = inputField->text();
  std::replace(message.begin(), message.end(), '_', '-');
  ChatMaster& chat = ChatMaster::Instance();
  if (chat.SendMessage(message)) {
    inputField->SetText("");
    return;
  }
  // The connection went while the popup was open: the typed line stays, and sending opens
  // again once the channel is joined anew.
  buttonSend->SetInteractable(false);
  const ChatClient::State state = chat.State();
  if (state == ChatClient::State::Uninitialized || state == ChatClient::State::Disconnected) {
    chat.Initialize(EnableSendOnJoin());
  }
}

void UIChat::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
}

bool UIChat::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

}  // namespace vanguard
