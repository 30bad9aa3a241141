#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"

namespace vanguard {

// Plays a skeleton's animations on numbered tracks, on game time times `timeScale`.
// The model's animations are named with their durations; the window front end draws the
// pose from the animation name and the track time.
class SkeletalAnimationPlayer final : public Component {
 public:
  // What plays on one track. A track keeps one entry for good, reused by the next
  // SetAnimation on it, so a pointer to it stays valid for the player's life.
  struct TrackEntry {
    int trackIndex = 0;
    std::string animationName;  // empty: the track is clear
    bool loop = false;
    float animationEnd = 0.0f;  // the animation's duration: where one play of it ends
    double trackTime = 0.0;     // seconds played, time scales applied
    float timeScale = 1.0f;
    int completions = 0;  // plays completed: loops done, or 1 once a single play ends

    // Seconds at the end of one play: the animation's duration.
    float AnimationEnd() const { return animationEnd; }
    bool empty() const { return animationName.empty(); }
    // A single play that reached its end; a looping entry is never done.
    bool IsComplete() const { return !loop && !empty() && completions > 0; }
  };

  SkeletalAnimationPlayer() = default;

  // Adds an animation of the skeleton, or changes the duration of the one of that name.
  void DefineAnimation(std::string name, float durationSeconds);
  // The duration of an animation of the skeleton, if it has one of that name.
  std::optional<float> AnimationDuration(std::string_view name) const;

  // Sets the animation of a track from its start, replacing what the track played.
  // An unknown animation or a negative track is refused (logged) and answers null.
  TrackEntry* SetAnimation(int trackIndex, std::string_view animationName, bool loop);
  // The entry of a track, or null when nothing plays on it.
  TrackEntry* GetCurrent(int trackIndex);
  const TrackEntry* GetCurrent(int trackIndex) const;
  // Empties every track; nothing plays until the next SetAnimation.
  void ClearTracks();
  void ClearTrack(int trackIndex);

  float timeScale() const { return timeScale_; }
  // Negative or non-finite scales are refused (logged).
  void SetTimeScale(float value);

  // Raised each time an entry completes one play: at the end of a single play, and at
  // every loop of a looping one. A handler may set the track's next animation.
  Event<const TrackEntry&> Complete;

  std::unique_ptr<Component> Clone() const override;

 protected:
  void Update() override;

 private:
  SkeletalAnimationPlayer(const SkeletalAnimationPlayer& other);

  struct Animation {
    std::string name;
    float duration = 0.0f;
  };

  const Animation* Find(std::string_view name) const;

  std::vector<Animation> animations_;
  std::vector<std::unique_ptr<TrackEntry>> tracks_;  // by track index, kept once made
  float timeScale_ = 1.0f;
  uint64_t setCount_ = 0;  // lets Update notice a handler that changed what plays
};

}  // namespace vanguard
