/*
 * Builds the nickname form and hands a checked name to whoever opened it. Show stores the
 * completion and clears the last error; the okay button trims the typed text, runs two checks and
 * then either writes an error under the field and stays open, or closes the popup and calls the
 * completion. The name is not saved here, that is left to the completion. taskDone carries the
 * completion from Show to the accepted press.
 */
#include "screens/shop/ui_nickname_popup.h"

#include <string_view>
#include <utility>

#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

// Cuts whitespace from both ends and keeps inner spaces: for " \tAnn Lee " first is 2 and last is
// 8, so 7 characters, "Ann Lee", remain. Text of nothing but whitespace gives an empty view. The
// result points into the argument and must not outlive it.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

}  // namespace

UINicknamePopup& UINicknamePopup::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UINicknamePopup", parent);
  root.SetActive(false);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UINicknamePopup& popup = root.AddComponent<UINicknamePopup>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, {620.0f, 460.0f});
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  GameObject& title = ScreenLayout::CreateElement("Title", box, {0.0f, 170.0f}, {560.0f, 70.0f});
  ScreenLayout::AddLabel(title, 40, kTheme.text.title).SetText(Localize("ui.nickname.title"));

  GameObject& field =
      ScreenLayout::CreateElement("InputField", box, {0.0f, 50.0f}, {520.0f, 90.0f});
  Image& fieldBackground = ScreenLayout::AddPanel(field, kTheme.surface.field, true);
  InputField& input = field.AddComponent<InputField>();
  input.SetTargetGraphic(&fieldBackground);
  GameObject& typed = ScreenLayout::CreateStretched("Text", field);
  input.SetTextComponent(&ScreenLayout::AddLabel(typed, 34, kTheme.text.normal));
  GameObject& hint = ScreenLayout::CreateStretched("Placeholder", field);
  Text& placeholder = ScreenLayout::AddLabel(hint, 30, kTheme.text.hint);
  placeholder.SetText(Localize("ui.nickname.placeholder"));
  input.SetPlaceholder(&placeholder);
  popup.inputField = &input;

  GameObject& info = ScreenLayout::CreateElement("TextInfo", box, {0.0f, -50.0f}, {560.0f, 80.0f});
  popup.textInfo = &ScreenLayout::AddLabel(info, 26, kTheme.text.error);

  GameObject& okay =
      ScreenLayout::CreateElement("OkayButton", box, {0.0f, -160.0f}, {260.0f, 90.0f});
  Image& okayBackground = ScreenLayout::AddPanel(okay, kTheme.button.primary, true);
  Button& okayButton = okay.AddComponent<Button>();
  okayButton.SetTargetGraphic(&okayBackground);
  GameObject& caption = ScreenLayout::CreateStretched("Text", okay);
  ScreenLayout::AddLabel(caption, 32, kTheme.text.normal).SetText(Localize("ui.okay"));
  popup.okayClicked_ = okayButton.onClick.Subscribe([&popup] { popup.OnClickOkayButton(); });
  return popup;
}

// A new call replaces a completion still waiting. Text typed earlier stays in the field; the error
// line is what gets cleared.
void UINicknamePopup::Show(std::function<void(const std::string&)> done) {
  taskDone = std::move(done);
  textInfo->SetText("");
  gameObject().SetActive(true);
}

void UINicknamePopup::OnClickOkayButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // Copied within the same statement, since the view from Trimmed may point into a temporary that
  // ends with it. Both checks see the trimmed text, so blanks around a short name do not help it
  // reach the minimum length.
  const std::string text(Trimmed(inputField->text()));
  // A failed check returns with taskDone untouched, so the player can correct the text and press
  // again.
  if (!CommonLogic::CheckString(text)) {
    textInfo->SetText(Localize("ui.stringerror"));
    return;
  }
  if (!CommonLogic::CheckStringLenth(text, minimumLength, maximumLength)) {
    textInfo->SetText(Localize("ui.nickname.stringlentherror"));
    return;
  }
  // Taken out first: the completion may show the popup again with a new one.
  auto done = std::move(taskDone);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
  taskDone = nullptr;
  // Hidden before the completion runs; the other way round, a popup shown again by the completion
  // would be closed at once.
  gameObject().SetActive(false);
  if (done) done(text);
}

}  // namespace vanguard
