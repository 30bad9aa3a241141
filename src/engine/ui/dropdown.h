#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/subscription.h"
#include "engine/ui/selectable.h"

namespace vanguard {

class GameObject;
class Text;

// A choice among options. value is the index of the chosen option, always inside the
// list (0 when empty). SetValue notifies onValueChanged when the index changes;
// SetValueWithoutNotify changes it silently (a screen putting back a refused choice).
// A click opens the list; choosing an entry there (a click on its row, or Select) sets
// the value with notice and closes it; a click anywhere else closes it unchanged.
class Dropdown final : public Selectable {
 public:
  struct OptionData {
    std::string text;
    std::string image;  // sprite asset name, may be empty
    // Drawn greyed with a lock mark in the open list, yet chosen like any other: the
    // screen that refuses the choice is the one to say why.
    bool locked = false;
  };

  // The mark put before a locked option's text in the open list.
  static constexpr std::string_view lockMark = "🔒 ";

  Dropdown() = default;
  Dropdown(const Dropdown& other);

  Event<int32_t> onValueChanged;

  const std::vector<OptionData>& options() const { return options_; }
  void SetOptions(std::vector<OptionData> options);
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& options);
  void ClearOptions();

  int32_t value() const { return value_; }
  void SetValue(int32_t index) { Set(index, true); }
  void SetValueWithoutNotify(int32_t index) { Set(index, false); }

  // The label that shows the chosen option's text.
  Text* captionText() const { return captionText_; }
  void SetCaptionText(Text* text);
  // Shows the chosen option's text on the caption again.
  void RefreshShownValue();

  // The open list: a child canvas sorted above everything, with a full-screen shield and
  // one row per option hanging below the dropdown, built while the list is open.
  bool IsExpanded() const { return list_ != nullptr; }
  void Show();
  void Hide();
  // What a click on row `index` of the open list does.
  void Select(int32_t index);
  // The open list's root object (null when closed), for the renderer and for tests.
  GameObject* listObject() const { return list_; }

  void OnPointerClick(const PointerEvent& event) override;

  void RemapReferences(const CloneContext& context) override;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Dropdown>(*this); }

 protected:
  void OnDisable() override;

 private:
  void Set(int32_t index, bool notify);
  // The option's row in the open list.
  void AddRow(GameObject& list, int32_t index, float height);

  std::vector<OptionData> options_;
  int32_t value_ = 0;
  Text* captionText_ = nullptr;
  GameObject* list_ = nullptr;
  std::vector<Subscription> listSubscriptions_;
};

}  // namespace vanguard
