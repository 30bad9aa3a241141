/*
 * Creates tweens and lets callers configure or stop them through handles. The value factories pack
 * a getter, a setter and a target value into a begin closure and give it to the target world's
 * TweenRunner. That closure runs at the first step past the delay and returns the one that applies
 * each eased progress, so options chained on right after creation still count. A handle stores
 * just an id and looks the tween up again in the current world on each call, because finished
 * tweens are reused under new ids.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/tween_runner.h"
#include "engine/tweener.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// t is not clamped, so an ease that overshoots to 1.1 carries a move from 0 to 10 as far as 11.
float LerpValue(float from, float to, float t) {
  return from + (to - from) * t;
}
Vector2 LerpValue(Vector2 from, Vector2 to, float t) {
  return Vector2::LerpUnclamped(from, to, t);
}
Vector3 LerpValue(Vector3 from, Vector3 to, float t) {
  return Vector3::LerpUnclamped(from, to, t);
}
Color LerpValue(Color from, Color to, float t) {
  return Color::LerpUnclamped(from, to, t);
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float Snap(float value) {
  return std::round(value);
}
Vector2 Snap(Vector2 value) {
  return {std::round(value.x), std::round(value.y)};
}
Vector3 Snap(Vector3 value) {
  return {std::round(value.x), std::round(value.y), std::round(value.z)};
}
Color Snap(Color value) {
  return value;
}  // channels are fractions; nothing to round

template <typename T>
uint64_t AddValueTween(GameObject& target, const void* key, TweenGetter<T> get, TweenSetter<T> set,
                       T to, float duration) {
  // The closure owns the getter, setter and target value, since it runs after this function has
  // returned.
  Tweener::Begin begin = [get = std::move(get), set = std::move(set), to](Tweener& tween) mutable {
    const T from = get();
    // With relative set, a start of 3 and a target of 2 end at 5. The end and the snapping flag
    // are fixed here, so changing either option once the tween has begun has no effect.
    const T end = tween.relative ? from + to : to;
    const bool snap = tween.snapping;
    // Begin runs once, so the setter moves on into the closure that applies.
    return Tweener::Apply([set = std::move(set), from, end, snap](float eased) mutable {
      // Each step interpolates between the unrounded ends, so rounding never accumulates: halfway
      // from 0 to 3 is 1.5, which snapping sets as 2.
      const T value = LerpValue(from, end, eased);
      set(snap ? Snap(value) : value);
    });
  };
  return target.world().tweens().Add(&target, key, duration, std::move(begin)).id();
}

}  // namespace

// The object is both target and key, so KillTweensOf and KillById with its address both reach this
// tween.
Tween Tween::Move(GameObject& target, Vector3 to, float duration) {
  GameObject* object = &target;
  return Tween(AddValueTween<Vector3>(
      target, object, [object] { return object->transform().position(); },
      [object](Vector3 v) { object->transform().SetPosition(v); }, to, duration));
}

Tween Tween::LocalMove(GameObject& target, Vector3 to, float duration) {
  GameObject* object = &target;
  return Tween(AddValueTween<Vector3>(
      target, object, [object] { return object->transform().localPosition(); },
      [object](Vector3 v) { object->transform().SetLocalPosition(v); }, to, duration));
}

Tween Tween::Scale(GameObject& target, Vector3 to, float duration) {
  GameObject* object = &target;
  return Tween(AddValueTween<Vector3>(
      target, object, [object] { return object->transform().localScale(); },
      [object](Vector3 v) { object->transform().SetLocalScale(v); }, to, duration));
}

Tween Tween::Scale(GameObject& target, float to, float duration) {
  return Scale(target, Vector3(to, to, to), duration);
}

// The key is the rect while the target is its game object: KillById takes the former, KillTweensOf
// the latter.
Tween Tween::AnchorMove(RectTransform& target, Vector2 to, float duration) {
  RectTransform* rect = &target;
  return Tween(AddValueTween<Vector2>(
      target.gameObject(), rect, [rect] { return rect->anchoredPosition(); },
      [rect](Vector2 v) { rect->SetAnchoredPosition(v); }, to, duration));
}

Tween Tween::AnchorMoveX(RectTransform& target, float to, float duration) {
  RectTransform* rect = &target;
  return Tween(AddValueTween<float>(
      target.gameObject(), rect, [rect] { return rect->anchoredPosition().x; },
      [rect](float x) {
        // The other axis is read again at each step, so an x tween and a y tween can run on one
        // element without undoing each other.
        rect->SetAnchoredPosition({x, rect->anchoredPosition().y});
      },
      to, duration));
}

Tween Tween::AnchorMoveY(RectTransform& target, float to, float duration) {
  RectTransform* rect = &target;
  return Tween(AddValueTween<float>(
      target.gameObject(), rect, [rect] { return rect->anchoredPosition().y; },
      [rect](float y) {
        rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
      },
      to, duration));
}

// The owner becomes the key, which is what the runner compares when a component is destroyed.
Tween Tween::Fade(Component& owner, TweenGetter<float> get, TweenSetter<float> set, float to,
                  float duration) {
  return Tween(AddValueTween<float>(owner.gameObject(), &owner, std::move(get), std::move(set), to,
                                    duration));
}

Tween Tween::ColorTo(Component& owner, TweenGetter<Color> get, TweenSetter<Color> set, Color to,
                     float duration) {
  return Tween(AddValueTween<Color>(owner.gameObject(), &owner, std::move(get), std::move(set), to,
                                    duration));
}

Tween Tween::ShakePosition(GameObject& target, float duration, float strength, int vibrato,
                           float randomness, bool fadeOut) {
  TweenRunner& runner = target.world().tweens();
  GameObject* object = &target;
  // vibrato counts turns per second: 10 over 0.5 s gives 5. The minimum of 2 leaves at least one
  // point away from the origin and keeps turns - 1, a divisor below, above zero.
  const int turns =
      std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
  const float spread = std::clamp(randomness, 0.0f, 180.0f);
  // Capturing the runner by reference works because the runner owns the tween that holds this
  // closure.
  Tweener::Begin begin = [object, &runner, turns, strength, spread, fadeOut](Tweener& tween) {
    const Vector3 origin = object->transform().localPosition();
    // Offsets from the origin at each turn; the first and the last are the origin itself.
    // They live in a list an earlier shake grew, so a warm shake needs no new memory.
    tween.points = runner.TakePoints();
    std::vector<Vector3>& offsets = tween.points;
    // A reused list may have any length, so it is resized and zeroed; the loop below skips the
    // first and last entries, which stay zero.
    offsets.assign(static_cast<size_t>(turns) + 1, Vector3::zero());
    float angle = runner.RandomRange(0.0f, 360.0f);
    for (int i = 1; i < turns; ++i) {
      // Each turn points roughly opposite to the last: after 30 degrees, a spread of 0 gives 210,
      // and a spread of 90 gives 120 to 300. The angle may grow past 360, which cosine and sine
      // accept.
      if (i > 1) angle += 180.0f + runner.RandomRange(-spread, spread);
      // With 5 turns and strength 1, fading gives reaches of 1, 0.75, 0.5 and 0.25 before the
      // return to the origin.
      const float reach =
          fadeOut ? strength * (1.0f - static_cast<float>(i - 1) / static_cast<float>(turns - 1))
                  : strength;
      const float radians = angle * std::numbers::pi_v<float> / 180.0f;
      offsets[static_cast<size_t>(i)] = {std::cos(radians) * reach, std::sin(radians) * reach,
                                         0.0f};
    }
    const bool snap = tween.snapping;
    // The pointer refers to the tween's own points, so they must stay in place while the apply
    // closure can run; Recycle releases the closures before it moves the list away.
    const std::vector<Vector3>* path = &offsets;
    return Tweener::Apply([object, origin, path, turns, snap](float eased) {
      const std::vector<Vector3>& offsets = *path;
      // The clamp keeps an overshooting ease inside the list. With 5 turns, 0.5 gives 2.5, halfway
      // between offsets 2 and 3.
      const float along = std::clamp(eased, 0.0f, 1.0f) * static_cast<float>(turns);
      // At full progress along equals turns; capping the segment keeps segment + 1 on the last
      // entry.
      const int segment = std::min(static_cast<int>(along), turns - 1);
      const Vector3 offset = Vector3::LerpUnclamped(offsets[static_cast<size_t>(segment)],
                                                    offsets[static_cast<size_t>(segment) + 1],
                                                    along - static_cast<float>(segment));
      const Vector3 position = origin + offset;
      object->transform().SetLocalPosition(snap ? Snap(position) : position);
    });
  };
  Tweener& tween = runner.Add(object, object, duration, std::move(begin));
  // Must follow Add, which resets the ease, and precedes the returned handle, so a chained SetEase
  // still wins.
  tween.ease = Ease::Linear;
  return Tween(tween.id());
}

// Uses the target's own world, whereas KillById has no object to ask and searches the current one.
int Tween::KillTweensOf(GameObject& target, bool complete) {
  return target.world().tweens().KillTweensOf(target, complete);
}

int Tween::KillById(const void* id, bool complete) {
  World* world = World::Current();
  return world ? world->tweens().KillByKey(id, complete) : 0;
}

// Id 0 marks an empty handle and is never given out. A dead tween stays findable until the runner
// recycles it, hence the extra check. Use the result at once rather than storing it, since the
// storage is reused.
Tweener* Tween::Resolve() const {
  World* world = World::Current();
  if (!world || id_ == 0) return nullptr;
  Tweener* tween = world->tweens().Find(id_);
  return tween && !tween->dead ? tween : nullptr;
}

Tween& Tween::SetEase(Ease ease) {
  if (Tweener* tween = Resolve()) tween->ease = ease;
  return *this;
}

// Negative delays count as zero.
Tween& Tween::SetDelay(float seconds) {
  if (Tweener* tween = Resolve()) tween->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (Tweener* tween = Resolve()) tween->relative = relative;
  return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
  if (Tweener* tween = Resolve()) tween->snapping = snapping;
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  if (Tweener* tween = Resolve()) tween->unscaled = unscaled;
  return *this;
}

// Replaces the key chosen at creation, so KillById with the earlier key no longer matches.
Tween& Tween::SetId(const void* id) {
  if (Tweener* tween = Resolve()) tween->key = id;
  return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
  if (Tweener* tween = Resolve()) tween->onComplete = std::move(callback);
  return *this;
}

void Tween::Kill(bool complete) {
  if (Tweener* tween = Resolve()) World::Current()->tweens().Kill(*tween, complete);
}

// True during the delay as well, but already false inside the tween's own completion callback,
// because the runner marks it dead first.
bool Tween::IsActive() const {
  return Resolve() != nullptr;
}

}  // namespace vanguard
