#pragma once

#include <cstdint>
#include <memory>

#include "engine/component.h"
#include "engine/tween.h"

namespace vanguard {

// Opacity and input switches for a whole subtree. The effective values combine down the
// hierarchy: alphas multiply, and interactable and blocksRaycasts hold only where every
// group above agrees, up to and including a group that ignores its parents. A disabled
// group has no effect.
class CanvasGroup final : public Component {
 public:
  CanvasGroup() = default;

  float alpha() const { return alpha_; }
  // Clamped to [0, 1].
  void SetAlpha(float value);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) {
    interactable_ = value;
    Changed();
  }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool value) { blocksRaycasts_ = value; }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool value) {
    ignoreParentGroups_ = value;
    Changed();
  }

  // Fades alpha to `to`; the tween dies with this group.
  Tween Fade(float to, float duration);

  // The combined values for an element, from the groups on it and above it.
  static float EffectiveAlpha(const GameObject& element);
  static bool IsInteractable(const GameObject& element);
  static bool BlocksRaycasts(const GameObject& element);
  // Grows whenever a group starts or stops counting or changes what it lets through, so
  // controls re-read their state only then instead of walking their ancestors every frame.
  static uint64_t StateVersion() { return stateVersion_; }

  std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasGroup>(*this); }

 protected:
  void OnEnable() override { Changed(); }
  void OnDisable() override { Changed(); }

 private:
  // Only a group with controls under it concerns them: the pooled damage numbers carry
  // groups too, and come and go many times a second.
  void Changed();

  static inline uint64_t stateVersion_ = 0;
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

}  // namespace vanguard
