#include "engine/tween_runner.h"

#include <algorithm>

#include "engine/random.h"
#include "engine/world.h"

namespace vanguard {

TweenRunner::TweenRunner(World& world) : world_(world) {}

TweenRunner::~TweenRunner() {
  // The tweens forget themselves as they go; clear the list before the map they use.
  tweens_.clear();
}

Tweener& TweenRunner::Add(std::unique_ptr<Tweener> tween) {
  tween->createdFrame = world_.time().frameCount;
  tween->nested = false;
  Tweener& added = *tween;
  tweens_.push_back(std::move(tween));
  return added;
}

Tweener* TweenRunner::Find(uint64_t id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

std::unique_ptr<Tweener> TweenRunner::Take(uint64_t id) {
  for (auto& tween : tweens_) {
    if (tween && tween->id() == id && !tween->dead) return std::move(tween);
  }
  return nullptr;
}

void TweenRunner::Advance() {
  const World::TimeState& time = world_.time();
  // Tweens made from callbacks during the pass are picked up on the next frame.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    Tweener* tween = tweens_[i].get();
    if (!tween || tween->dead || time.frameCount <= tween->createdFrame) continue;
    tween->elapsed += tween->unscaled ? time.unscaledDeltaTime : time.deltaTime;
    if (tween->Goto(tween->elapsed) && !tween->dead) {
      tween->dead = true;
      if (tween->onComplete) {
        std::function<void()> callback = tween->onComplete;
        callback();
      }
    }
  }
  std::erase_if(tweens_, [](const auto& tween) { return !tween || tween->dead; });
}

void TweenRunner::Kill(Tweener& tween, bool complete) {
  if (tween.dead || tween.nested) return;
  if (!complete) {
    tween.dead = true;
    return;
  }
  tween.elapsed = std::max(tween.elapsed, tween.TotalDuration());
  tween.Goto(tween.TotalDuration());
  if (tween.dead) return;  // its own steps killed it on the way
  tween.dead = true;
  if (tween.onComplete) {
    std::function<void()> callback = tween.onComplete;
    callback();
  }
}

template <typename Match>
int TweenRunner::KillMatching(Match match, bool complete) {
  // Collected first: completing runs callbacks, which may start new tweens on the same
  // object; those are not the ones asked to stop.
  std::vector<uint64_t> ids;
  for (const auto& tween : tweens_) {
    if (tween && !tween->dead && match(*tween)) ids.push_back(tween->id());
  }
  int killed = 0;
  for (uint64_t id : ids) {
    Tweener* tween = Find(id);
    if (!tween || tween->dead) continue;
    Kill(*tween, complete);
    ++killed;
  }
  return killed;
}

int TweenRunner::KillTweensOf(const GameObject& object, bool complete) {
  return KillMatching([&](const Tweener& tween) { return tween.Targets(object); }, complete);
}

int TweenRunner::KillByKey(const void* key, bool complete) {
  if (!key) return 0;
  return KillMatching([&](const Tweener& tween) { return tween.HasKey(key); }, complete);
}

size_t TweenRunner::ActiveCount() const {
  return static_cast<size_t>(std::count_if(
      tweens_.begin(), tweens_.end(), [](const auto& tween) { return tween && !tween->dead; }));
}

void TweenRunner::OnObjectDestroyed(const GameObject& object) {
  for (const auto& tween : tweens_) {
    if (tween && !tween->dead && tween->Targets(object)) tween->dead = true;
  }
}

void TweenRunner::OnComponentDestroyed(const Component& component) {
  for (const auto& tween : tweens_) {
    if (tween && !tween->dead && tween->HasKey(&component)) tween->dead = true;
  }
}

float TweenRunner::RandomRange(float minInclusive, float maxInclusive) {
  return random_ ? random_->Range(minInclusive, maxInclusive)
                 : Random::Range(minInclusive, maxInclusive);
}

void TweenRunner::Remember(Tweener& tween) {
  byId_[tween.id()] = &tween;
}

void TweenRunner::Forget(const Tweener& tween) {
  byId_.erase(tween.id());
}

}  // namespace vanguard
