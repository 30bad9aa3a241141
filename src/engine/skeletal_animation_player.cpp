/*
 * Keeps time for named animations on numbered tracks. DefineAnimation records a duration,
 * SetAnimation copies it into a track's entry, and Update advances the entries and invokes
 * Complete for each pass that ends. Setting or clearing a track raises setCount_, which is how
 * Update notices that a handler changed something under it. Clearing blanks an entry and keeps the
 * object, so later sets reuse it.
 */
#include "engine/skeletal_animation_player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/debug_log.h"
#include "engine/time.h"

namespace vanguard {

// The tracks are left out, so a copy knows the same animations but starts with none playing.
SkeletalAnimationPlayer::SkeletalAnimationPlayer(const SkeletalAnimationPlayer& other)
    : Component(other), animations_(other.animations_), timeScale_(other.timeScale_) {}

void SkeletalAnimationPlayer::DefineAnimation(std::string name, float durationSeconds) {
  if (!std::isfinite(durationSeconds) || durationSeconds < 0.0f) {
    Debug::LogError("Skeletal animation " + name + " can't last " +
                    std::to_string(durationSeconds) + " seconds");
    return;
  }
  for (Animation& animation : animations_) {
    if (animation.name == name) {
      // An entry already playing keeps the duration SetAnimation copied into it; the new one
      // counts from the next set.
      animation.duration = durationSeconds;
      return;
    }
  }
  animations_.push_back({std::move(name), durationSeconds});
}

const SkeletalAnimationPlayer::Animation* SkeletalAnimationPlayer::Find(
    std::string_view name) const {
  const auto found =
      std::find_if(animations_.begin(), animations_.end(),
                   [name](const Animation& animation) { return animation.name == name; });
  // Points into the vector, so it holds only until DefineAnimation adds another animation.
  return found != animations_.end() ? &*found : nullptr;
}

std::optional<float> SkeletalAnimationPlayer::AnimationDuration(std::string_view name) const {
  if (const Animation* animation = Find(name)) return animation->duration;
  return std::nullopt;
}

SkeletalAnimationPlayer::TrackEntry* SkeletalAnimationPlayer::SetAnimation(
    int trackIndex, std::string_view animationName, bool loop) {
  const Animation* animation = Find(animationName);
  if (!animation || trackIndex < 0) {
    Debug::LogError("Skeletal animation " + std::string(animationName) + " can't be set on track " +
                    std::to_string(trackIndex));
    return nullptr;
  }
  const auto index = static_cast<size_t>(trackIndex);
  // Fills the gap up to the index: setting track 2 on a new player makes entries 0, 1 and 2, the
  // first two without an animation. Each entry has its own allocation, so pointers handed out
  // earlier survive the growth.
  while (tracks_.size() <= index) {
    tracks_.push_back(std::make_unique<TrackEntry>());
    tracks_.back()->trackIndex = static_cast<int>(tracks_.size() - 1);
  }
  TrackEntry& entry = *tracks_[index];
  entry.animationName.assign(animation->name);
  entry.loop = loop;
  entry.animationEnd = animation->duration;
  // The entry is reused, so everything the previous animation left must be reset; a pointer kept
  // from an earlier set now describes this animation.
  entry.trackTime = 0.0;
  entry.timeScale = 1.0f;
  entry.completions = 0;
  ++setCount_;
  return &entry;
}

SkeletalAnimationPlayer::TrackEntry* SkeletalAnimationPlayer::GetCurrent(int trackIndex) {
  const auto& self = *this;
  // Casting const away is allowed here because this overload runs on a player that is not const.
  return const_cast<TrackEntry*>(self.GetCurrent(trackIndex));
}

const SkeletalAnimationPlayer::TrackEntry* SkeletalAnimationPlayer::GetCurrent(
    int trackIndex) const {
  if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks_.size()) return nullptr;
  const TrackEntry& entry = *tracks_[static_cast<size_t>(trackIndex)];
  // A track that exists but has no animation answers null, just like an index out of range.
  return entry.empty() ? nullptr : &entry;
}

void SkeletalAnimationPlayer::ClearTracks() {
  for (size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int>(i));
}

void SkeletalAnimationPlayer::ClearTrack(int trackIndex) {
  if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks_.size()) return;
  TrackEntry& entry = *tracks_[static_cast<size_t>(trackIndex)];
  entry.animationName.clear();
  entry.trackTime = 0.0;
  entry.completions = 0;
  ++setCount_;
}

void SkeletalAnimationPlayer::SetTimeScale(float value) {
  // Zero is accepted and freezes all tracks. A refused value leaves the old scale in force.
  if (!std::isfinite(value) || value < 0.0f) {
    Debug::LogError("Skeletal animation time scale " + std::to_string(value) + " refused");
    return;
  }
  timeScale_ = value;
}

std::unique_ptr<Component> SkeletalAnimationPlayer::Clone() const {
  return std::unique_ptr<Component>(new SkeletalAnimationPlayer(*this));
}

void SkeletalAnimationPlayer::Update() {
  const float delta = Time::deltaTime() * timeScale_;
  // By index, because a handler may add tracks, and growing the vector would invalidate iterators.
  for (size_t i = 0; i < tracks_.size(); ++i) {
    TrackEntry& entry = *tracks_[i];
    if (entry.empty() || entry.IsComplete()) continue;
    entry.trackTime += static_cast<double>(delta) * entry.timeScale;
    // A handler that sets or clears an animation ends this entry's turn: what it set
    // starts counting from the next frame.
    const uint64_t before = setCount_;
    // Handled apart because the division below needs a length above zero. A looping animation of
    // no length completes once per update.
    if (entry.animationEnd <= 0.0f) {
      entry.completions = entry.loop ? entry.completions + 1 : 1;
      Complete.Invoke(entry);
      continue;
    }
    // Total passes since the set, as trackTime is not wrapped: 1.3 seconds of a 0.5 second
    // animation gives 2. If one was already reported, a loop reports one more; a long frame may
    // report several.
    const auto reached = static_cast<int>(std::floor(entry.trackTime / entry.animationEnd));
    const int due = entry.loop ? reached : std::min(reached, 1);
    // Without the setCount_ test, a handler that sets this track again would reset completions to
    // 0, and the loop would go on reporting the old animation's passes for the new one.
    while (entry.completions < due && setCount_ == before) {
      ++entry.completions;
      Complete.Invoke(entry);
    }
  }
}

}  // namespace vanguard
