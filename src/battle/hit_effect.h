#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/vector3.h"

namespace vanguard {

// The effect where a blow lands; returns itself to its pool after autoDisableTime.
class HitEffect final : public Component {
 public:
  HitEffect() = default;
  HitEffect(const HitEffect&) = default;
  ~HitEffect() override;
  std::unique_ptr<Component> Clone() const override;

  float autoDisableTime = 2.0f;
  float currentDisableTime = 2.0f;

  void Play(Vector3 position);

 protected:
  void Update() override;
};

}  // namespace vanguard
