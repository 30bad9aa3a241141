#pragma once

#include "engine/component.h"
#include "engine/subscription.h"
#include "presentation/theme.h"

namespace vanguard {

// The look of the battle's backdrop, kept on the object that holds its layers: it follows
// the stage band in play, so the window paints the layers from this and never asks the
// stage controller. Without a stage controller (the title) it is the look of the band of
// the stage the player will come back to.
class StageBackdrop final : public Component {
 public:
  StageBackdrop() = default;

  BackdropLook look() const { return look_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void FollowBand();

  BackdropLook look_ = BackdropLook::meadow;
  Subscription stageCount_;
};

}  // namespace vanguard
