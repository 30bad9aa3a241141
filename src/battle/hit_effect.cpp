/*
 * Counts down from the moment of the hit and then despawns its own object.
 */
#include "battle/hit_effect.h"

#include "battle/pool_manager.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {

HitEffect::~HitEffect() = default;

std::unique_ptr<Component> HitEffect::Clone() const {
  return std::make_unique<HitEffect>(*this);
}

void HitEffect::Play(Vector3 position) {
  currentDisableTime = autoDisableTime;
  transform().SetPosition(position);
}

void HitEffect::Update() {
  // An expired countdown stops here, so Despawn is not repeated before Play sets it again.
  if (currentDisableTime <= 0.0f) return;
  currentDisableTime -= Time::deltaTime();
  if (currentDisableTime <= 0.0f) PoolManager::Despawn(&gameObject());
}

}  // namespace vanguard
