/*
 * Eases the camera toward its hero in LateUpdate within fixed bounds, and shakes it when an event
 * fires. The event is subscribed to in OnEnable and dropped in OnDisable. While a shake runs,
 * isTweenning holds the follow back so that the two do not fight over the position.
 */
#include "battle/character_camera.h"

#include <algorithm>

#include "battle/character.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "progress/accessibility_settings.h"

namespace vanguard {

CharacterCamera::~CharacterCamera() = default;

Vector3 CharacterCamera::FollowTarget(Vector3 heroPosition, float cameraZ) {
  return {std::clamp(heroPosition.x + followOffsetX, minX, maxX),
          std::clamp(heroPosition.y + followOffsetY, minY, maxY), cameraZ};
}

void CharacterCamera::SetCharacter(Character* hero) {
  character = hero;
  if (hero == nullptr) return;
  Vector3 position = transform().position();
  // Only x jumps at once; y is left for LateUpdate to ease.
  position.x = std::clamp(hero->transform().position().x, minX, maxX);
  transform().SetPosition(position);
}

void CharacterCamera::RequestShake() {
  if (!AccessibilitySettings::MotionAllowed()) return;
  ShakeCameraEvent.Invoke();
}

void CharacterCamera::ShakeCamera() {
  isTweenning = true;
  Tween::ShakePosition(gameObject(), shakeDuration, shakeStrength, shakeVibrato, shakeRandomness,
                       true)
      .SetId(this)
      .OnComplete([this] { isTweenning = false; });
}

void CharacterCamera::OnEnable() {
  shakeSubscription_ = ShakeCameraEvent.Subscribe([this] { ShakeCamera(); });
}

void CharacterCamera::OnDisable() {
  shakeSubscription_.Reset();
}

void CharacterCamera::LateUpdate() {
  const Character* hero = character.Get();
  if (hero == nullptr || isTweenning) return;
  const Vector3 position = transform().position();
  const Vector3 target = FollowTarget(hero->transform().position(), position.z);
  // Each frame covers a share of the remaining gap: at speed 2, a 0.02 second frame closes 4% of
  // it. The target keeps the camera's own z, so depth never drifts.
  transform().SetPosition(Vector3::Lerp(position, target, Time::deltaTime() * speed));
}

void CharacterCamera::OnDestroy() {
  // The shakes' completions point at this controller.
  Tween::KillById(this);
}

}  // namespace vanguard
