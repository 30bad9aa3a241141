#pragma once

#include "engine/class_event.h"
#include "engine/component.h"
#include "engine/object_ref.h"
#include "engine/subscription.h"
#include "engine/vector3.h"

namespace vanguard {

class Character;

// Controller of the battle camera: drifts after one hero of the party and shakes briefly
// whenever a monster is hit. Following pauses while a shake runs, since both move the
// camera and the shake must come back to where it began.
class CharacterCamera final : public Component {
 public:
  // Raised by RequestShake; every shown camera shakes.
  static inline ClassEvent<CharacterCamera> ShakeCameraEvent;
  // Asked by monsters when they are hit; with reduced motion on, nothing shakes.
  static void RequestShake();

  // Where the follow may take the camera.
  static constexpr float minX = -12.0f;
  static constexpr float maxX = 10.0f;
  static constexpr float minY = 1.5f;
  static constexpr float maxY = 4.0f;
  // The camera looks at a point ahead of and above the hero.
  static constexpr float followOffsetX = 3.0f;
  static constexpr float followOffsetY = 2.0f;
  static constexpr float shakeDuration = 0.2f;
  static constexpr float shakeStrength = 0.3f;
  static constexpr int shakeVibrato = 10;
  static constexpr float shakeRandomness = 90.0f;

  CharacterCamera() = default;
  ~CharacterCamera() override;

  // Null once the hero is returned to its pool, until the next repositioning picks another.
  ObjectRef<Character> character;
  float speed = 1.0f;
  bool isTweenning = false;

  // Follows `hero` (null: nobody) and jumps at once to its x, clamped, keeping y and z.
  void SetCharacter(Character* hero);
  void ShakeCamera();

  // The point the camera drifts to for a hero standing at `heroPosition`, keeping the
  // camera's own z.
  static Vector3 FollowTarget(Vector3 heroPosition, float cameraZ);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Subscription shakeSubscription_;
};

}  // namespace vanguard
