#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/color.h"
#include "engine/component.h"

namespace vanguard {

class CloneContext;
class GameObject;
class Slider;
class Text;

// The one health bar that every monster shows itself on: the stage label, the bar and,
// in a boss fight, the seconds left in place of the monster icon.
class MonsterHealthPointSlider final : public Component {
 public:
  MonsterHealthPointSlider() = default;
  MonsterHealthPointSlider(const MonsterHealthPointSlider& other);
  ~MonsterHealthPointSlider() override;
  std::unique_ptr<Component> Clone() const override;
  void RemapReferences(const CloneContext& context) override;

  Slider* slider = nullptr;
  Text* textName = nullptr;
  Text* textTime = nullptr;
  GameObject* objectTime = nullptr;
  GameObject* objectMonsterIcon = nullptr;
  // The localized seconds suffix, read once when the bar is created.
  std::string sec;
  // A boss's fill: violet against the common red.
  static constexpr Color bossFill{0.72f, 0.25f, 0.95f, 1.0f};

  void SetSlider(std::string_view text);
  void UpdateSlider(float value);
  // Whole seconds followed by the suffix.
  void UpdateTime(float remainingTime);
  void SetTimer(bool enable);
  // A boss's bar fills in its own colour, so the fight reads at a glance.
  void SetBoss(bool boss);

 protected:
  void Awake() override;

 private:
  // The whole seconds now on the label: the boss timer asks every frame, and the label is
  // only written again when the shown number changes.
  double shownSeconds_ = -1.0;
  std::optional<Color> commonFill_;
  bool timeShown_ = false;
};

}  // namespace vanguard
