#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/event.h"
#include "engine/ui/selectable.h"

namespace vanguard {

class Graphic;
class Text;

enum class ContentType : int32_t {
  Standard = 0,       // anything printable
  IntegerNumber = 1,  // digits with an optional leading minus
  DecimalNumber = 2,  // digits, an optional leading minus and one point
  Alphanumeric = 3,   // ASCII letters and digits
  Password = 4        // anything printable, shown as asterisks
};

// A one-line text entry. A click focuses it; typed text then goes in at the end, within
// characterLimit (counted in characters, not bytes; 0 for none) and the content type;
// onValueChanged fires on every change of the text, onEndEdit once when editing ends
// (submit, or the focus moving elsewhere), and onSubmit after it when the editing ended
// by a submit (the Enter key). The text component shows what was typed as plain text,
// never as markup; the placeholder shows while the text is empty.
class InputField final : public Selectable {
 public:
  InputField() = default;
  InputField(const InputField& other);

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  // Raised with the field no longer focused, so a listener may take the focus back.
  Event<const std::string&> onSubmit;

  const std::string& text() const { return text_; }
  // The text is cut to the limit and stripped of what the content type refuses.
  void SetText(std::string_view value) { Set(value, true); }
  void SetTextWithoutNotify(std::string_view value) { Set(value, false); }

  int32_t characterLimit() const { return characterLimit_; }
  // Negative reads as 0; a lower limit cuts the current text (with notice).
  void SetCharacterLimit(int32_t limit);
  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType type);

  Text* textComponent() const { return textComponent_; }
  void SetTextComponent(Text* text);
  Graphic* placeholder() const { return placeholder_; }
  void SetPlaceholder(Graphic* graphic);

  bool isFocused() const { return focused_; }
  // Takes the keyboard focus, when interactable.
  void ActivateInputField();
  // Ends editing: onEndEdit with the text, once, if it was being edited.
  void DeactivateInputField();

  // Keyboard input while focused (the event system forwards it): UTF-8 text, one
  // character removed from the end, and submit.
  void Type(std::string_view utf8);
  void Backspace();
  void Submit();

  void OnPointerClick(const PointerEvent& event) override;
  void OnDeselect() override { DeactivateInputField(); }

  void RemapReferences(const CloneContext& context) override;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<InputField>(*this); }

 protected:
  void OnDisable() override;

 private:
  void Set(std::string_view value, bool notify);
  // `value` with what the content type refuses dropped and cut to the limit.
  std::string Filtered(std::string_view value) const;
  void UpdateDisplay();

  std::string text_;
  int32_t characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  Text* textComponent_ = nullptr;
  Graphic* placeholder_ = nullptr;
  bool focused_ = false;
};

}  // namespace vanguard
