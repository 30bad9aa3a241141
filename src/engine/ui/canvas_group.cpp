/*
 * Answers opacity and input questions by walking from an element up its ancestors on each call,
 * with no cached result. The three queries share one walk, which ends at a group ignoring its
 * parents, and the two yes-or-no queries also end at the first refusal.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/selectable.h"

namespace vanguard {

namespace {

// Visits the enabled groups from the element up, stopping after one that ignores its
// parents; `visit` returns false to stop early.
template <typename Visit>
void ForEachGroup(const GameObject& element, Visit visit) {
  for (const GameObject* node = &element; node; node = node->parent()) {
    const CanvasGroup* group = node->GetComponent<CanvasGroup>();
    // A disabled group is skipped before its ignoreParentGroups is read, so it cannot cut off the
    // groups above it.
    if (!group || !group->enabled()) continue;
    if (!visit(*group) || group->ignoreParentGroups()) return;
  }
}

}  // namespace

void CanvasGroup::SetAlpha(float value) {
  // The finite test comes first because clamp would let NaN through; infinities also become 0.
  alpha_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

Tween CanvasGroup::Fade(float to, float duration) {
  return Tween::Fade(
      *this, [this] { return alpha_; }, [this](float value) { SetAlpha(value); }, to, duration);
}

float CanvasGroup::EffectiveAlpha(const GameObject& element) {
  float alpha = 1.0f;
  ForEachGroup(element, [&alpha](const CanvasGroup& group) {
    // Two groups at 0.5 give 0.25.
    alpha *= group.alpha();
    return true;
  });
  return alpha;
}

void CanvasGroup::Changed() {
  if (gameObject().GetComponentInChildren<Selectable>(true) != nullptr) {
    ++stateVersion_;
    Selectable::CanvasGroupsChanged();
  }
}

bool CanvasGroup::IsInteractable(const GameObject& element) {
  bool interactable = true;
  ForEachGroup(element, [&interactable](const CanvasGroup& group) {
    interactable = group.interactable();
    return interactable;
  });
  return interactable;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& element) {
  bool blocks = true;
  ForEachGroup(element, [&blocks](const CanvasGroup& group) {
    blocks = group.blocksRaycasts();
    return blocks;
  });
  return blocks;
}

}  // namespace vanguard
