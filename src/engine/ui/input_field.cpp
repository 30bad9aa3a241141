/*
 * Edits one line of UTF-8 text. Typing, backspace, the text setters and changes of limit or
 * content type all go through Set, which filters the whole value, stores it, refreshes the display
 * and only then notifies. Focus is recorded both in focused_ and in the event system;
 * ActivateInputField and DeactivateInputField keep the two in step.
 */
#include "engine/ui/input_field.h"

#include <algorithm>

#include "engine/clone_context.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace vanguard {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, so the bytes that fail this test count the
// characters: "é" is C3 A9, and only A9 matches.
bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0u) == 0x80u;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Focus and listeners are not copied: the copy starts unfocused with empty events. Its component
// pointers still name the original's until RemapReferences runs.
InputField::InputField(const InputField& other)
    : Selectable(other),
      text_(other.text_),
      characterLimit_(other.characterLimit_),
      contentType_(other.contentType_),
      textComponent_(other.textComponent_),
      placeholder_(other.placeholder_) {}

std::string InputField::Filtered(std::string_view value) const {
  std::string result;
  result.reserve(value.size());
  size_t characters = 0;
  size_t i = 0;
  while (i < value.size()) {
    // One character: a lead byte and its continuation bytes.
    size_t end = i + 1;
    while (end < value.size() && IsContinuation(static_cast<unsigned char>(value[end]))) ++end;
    const std::string_view character = value.substr(i, end - i);
    i = end;
    // Only accepted characters count towards the limit: as an IntegerNumber limited to 3, "a12b34"
    // becomes "123".
    if (characterLimit_ > 0 && characters >= static_cast<size_t>(characterLimit_)) break;
    const char c = character[0];
    const auto byte = static_cast<unsigned char>(c);
    // A stray continuation byte or a control character (the field is one line) never goes in.
    if (IsContinuation(byte) || byte < 0x20u || byte == 0x7Fu) continue;
    bool accepted = true;
    switch (contentType_) {
      case ContentType::Standard:
      case ContentType::Password:
        break;
      case ContentType::IntegerNumber:
        // The minus is judged against what was accepted so far, not its place in the input: " -5"
        // gives "-5", and "1-2" gives "12".
        accepted = IsDigit(c) || (c == '-' && result.empty());
        break;
      case ContentType::DecimalNumber:
        accepted = IsDigit(c) || (c == '-' && result.empty()) ||
                   (c == '.' && result.find('.') == std::string::npos);
        break;
      case ContentType::Alphanumeric:
        accepted = IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        break;
    }
    // Only the free-text types take characters beyond ASCII: a lead byte is no digit.
    if (!accepted) continue;
    result.append(character);
    ++characters;
  }
  return result;
}

// The value may be a view into text_ itself, as from Backspace, so the filtered string is built
// before text_ is assigned. The display is refreshed even when the text stays the same, because a
// new content type can change how it is shown.
void InputField::Set(std::string_view value, bool notify) {
  std::string filtered = Filtered(value);
  const bool changed = filtered != text_;
  text_ = std::move(filtered);
  UpdateDisplay();
  if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::SetCharacterLimit(int32_t limit) {
  characterLimit_ = std::max(limit, 0);
  Set(text_, true);
}

void InputField::SetContentType(ContentType type) {
  contentType_ = type;
  Set(text_, true);
}

void InputField::SetTextComponent(Text* text) {
  textComponent_ = text;
  UpdateDisplay();
}

void InputField::SetPlaceholder(Graphic* graphic) {
  placeholder_ = graphic;
  UpdateDisplay();
}

void InputField::UpdateDisplay() {
  if (textComponent_) {
    // What was typed is shown as it stands, never as markup.
    textComponent_->SetRichText(false);
    if (contentType_ == ContentType::Password) {
      // One asterisk per character, not per byte: "é1" takes three bytes and shows as "**".
      const auto characters = std::count_if(text_.begin(), text_.end(), [](char c) {
        return !IsContinuation(static_cast<unsigned char>(c));
      });
      textComponent_->SetText(std::string(static_cast<size_t>(characters), '*'));
    } else {
      textComponent_->SetText(text_);
    }
  }
  if (placeholder_) placeholder_->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  EventSystem::Current().SetFocus(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the focus moves, so that an OnDeselect arriving during SetFocus returns at the
  // check above and onEndEdit fires once.
  focused_ = false;
  // The focus is given up only if this field still holds it; when it has already gone to another
  // handler, that one keeps it.
  if (EventSystem* events = EventSystem::Find(); events && events->focused() == this) {
    events->SetFocus(nullptr);
  }
  onEndEdit.Invoke(text_);
}

void InputField::Submit() {
  if (!focused_) return;
  // Runs first, so onEndEdit comes before onSubmit, and the copy below includes any change an
  // onEndEdit listener made.
  DeactivateInputField();
  // A copy: a listener may well empty the field.
  const std::string submitted = text_;
  onSubmit.Invoke(submitted);
}

void InputField::Type(std::string_view utf8) {
  if (!focused_ || !IsInteractable()) return;
  // Old and new text are filtered together so that the limit, leading minus and single point rules
  // see what is already there: decimal "1.5" plus ".2" becomes "1.52".
  std::string typed = text_;
  typed.append(utf8);
  Set(typed, true);
}

void InputField::Backspace() {
  if (!focused_ || !IsInteractable() || text_.empty()) return;
  // Steps back from the last byte to the lead byte of its character: in "aé" (61 C3 A9) end goes
  // from 2 to 1, leaving "a".
  size_t end = text_.size() - 1;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text_[end]))) --end;
  Set(std::string_view(text_).substr(0, end), true);
}

void InputField::OnPointerClick(const PointerEvent& /*event*/) {
  ActivateInputField();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::RemapReferences(const CloneContext& context) {
  Selectable::RemapReferences(context);
  textComponent_ = context.Map(textComponent_);
  placeholder_ = context.Map(placeholder_);
}

}  // namespace vanguard
