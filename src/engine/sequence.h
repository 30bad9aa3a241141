#pragma once

#include "engine/tween.h"

namespace vanguard {

class GameObject;

// A handle to a sequence: tweens and callbacks laid out on one timeline. A tween put
// into a sequence stops running on its own and is steered by the sequence; its settings
// (ease, delay, callbacks) still count. Killing the tweens of an object kills every
// sequence with a step on it, and so does destroying the object.
//   Sequence::Create()
//       .Append(Tween::Scale(banner, 1.0f, 0.2f).SetEase(Ease::OutFlash))
//       .Append(Tween::AnchorMove(rect, {0, 400}, 1.0f))
//       .AppendCallback([&] { banner.SetActive(false); });
class Sequence final : public Tween {
 public:
  Sequence() = default;
  // `target` (optional) is the object the sequence belongs to: it dies with it and is
  // reached by KillTweensOf even while it only waits or calls back.
  static Sequence Create(GameObject* target = nullptr);

  // At the end of the sequence so far.
  Sequence& Append(Tween tween);
  // At the start of the last step appended, so that the two run together.
  Sequence& Join(Tween tween);
  Sequence& Insert(float atSeconds, Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(TweenCallback callback);

  // The setters of Tween, answering the sequence.
  Sequence& SetDelay(float seconds);
  Sequence& SetUnscaled(bool unscaled = true);
  Sequence& SetId(const void* id);
  Sequence& OnComplete(TweenCallback callback);

 private:
  explicit Sequence(uint64_t id) : Tween(id) {}
  Sequence& Place(float atSeconds, Tween tween);
};

}  // namespace vanguard
