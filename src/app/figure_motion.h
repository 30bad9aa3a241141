#pragma once

#include <string_view>

namespace vanguard {

class AnimationStatePlayer;

// How far a figure is from its rest pose at one moment. Offsets are in figure heights,
// `forward` toward the side the figure faces and `up` up the screen; `rotation` is in
// degrees, positive tipping the figure's top forward, about its feet.
struct FigurePose {
  float forward = 0.0f;
  float up = 0.0f;
  float rotation = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float alpha = 1.0f;
};

// The procedural motions that stand in for animation clips: Idle breathes, Walk and Run
// bounce and lean, Attack winds up and lunges, Skill pulses, Dead falls over and fades.
// Each is laid out over one play of its state, so it follows the player's state length
// and speed: an attack stretched to 0.8 s lunges and recovers within those 0.8 s.
class FigureMotion final {
 public:
  static FigurePose Of(const AnimationStatePlayer& player);
  // A state by name, `normalizedTime` in state lengths (looping states go past 1).
  // Unknown states keep the rest pose.
  static FigurePose Of(std::string_view stateName, double normalizedTime, bool loops);
};

}  // namespace vanguard
