#pragma once

#include <cstdint>

#include "engine/color.h"
#include "engine/ease.h"
#include "engine/inline_function.h"
#include "engine/tweener.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace vanguard {

class Component;
class GameObject;
class RectTransform;

// How a fade or a colour tween reads and writes its value: small closures (a component's
// `this`), held in place like every closure of a tween.
template <typename T>
using TweenGetter = InlineFunction<T(), 16>;
template <typename T>
using TweenSetter = InlineFunction<void(T), 16>;

// A handle to a tween of the current world. Tweens start on their own, run on scaled
// time and go away when they end, are killed or lose their target object; a handle to a
// tween that is gone does nothing. The setters return the handle for chaining:
//   Tween::Scale(banner, 1.0f, 0.2f).SetEase(Ease::OutFlash).OnComplete([] { ... });
class Tween {
 public:
  Tween() = default;

  // World position, local position and local scale of an object.
  static Tween Move(GameObject& target, Vector3 to, float duration);
  static Tween LocalMove(GameObject& target, Vector3 to, float duration);
  static Tween Scale(GameObject& target, Vector3 to, float duration);
  static Tween Scale(GameObject& target, float to, float duration);
  // The anchored position of an interface element, whole or along one axis.
  static Tween AnchorMove(RectTransform& target, Vector2 to, float duration);
  static Tween AnchorMoveX(RectTransform& target, float to, float duration);
  static Tween AnchorMoveY(RectTransform& target, float to, float duration);
  // A float (an alpha, say) or a colour of a component, through its getter and setter.
  // The tween belongs to the component's object and dies with the component.
  static Tween Fade(Component& owner, TweenGetter<float> get, TweenSetter<float> set, float to,
                    float duration);
  static Tween ColorTo(Component& owner, TweenGetter<Color> get, TweenSetter<Color> set, Color to,
                       float duration);
  // Shakes the local position in the x-y plane around where it was when the shake began,
  // and puts it back there at the end: vibrato * duration turns (at least two), each
  // `strength` away in a direction up to `randomness` degrees off the reverse of the
  // previous one, shrinking to nothing with fadeOut. Linear unless an ease is set.
  static Tween ShakePosition(GameObject& target, float duration, float strength = 1.0f,
                             int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);

  // Kills every tween on the object (and every sequence with a step on it); with
  // `complete` each first jumps to its end and runs its completion callbacks.
  static int KillTweensOf(GameObject& target, bool complete = false);
  // Kills every tween made with, or given, this id.
  static int KillById(const void* id, bool complete = false);

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // The target value is added to the start value instead of replacing it.
  Tween& SetRelative(bool relative = true);
  // Values are rounded to whole numbers, as for pixel-exact interface moves.
  Tween& SetSnapping(bool snapping = true);
  // Runs on unscaled time, untouched by the time scale.
  Tween& SetUnscaled(bool unscaled = true);
  Tween& SetId(const void* id);
  // Runs when the tween reaches its end, or when it is killed with completion.
  Tween& OnComplete(TweenCallback callback);

  // Stops it; with `complete` it first jumps to its end and runs its completion. A tween
  // inside a sequence is not stopped alone: it goes with its sequence.
  void Kill(bool complete = false);
  bool IsActive() const;
  uint64_t id() const { return id_; }

 protected:
  explicit Tween(uint64_t id) : id_(id) {}
  Tweener* Resolve() const;

  uint64_t id_ = 0;
};

}  // namespace vanguard
