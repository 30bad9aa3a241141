#include "engine/tween_runner.h"

#include <algorithm>

#include "engine/random.h"
#include "engine/sequence_tweener.h"
#include "engine/world.h"

namespace vanguard {

TweenRunner::TweenRunner(World& world) : world_(world) {}

TweenRunner::~TweenRunner() = default;

Tweener& TweenRunner::Add(GameObject* target, const void* key, float duration,
                          Tweener::Begin begin) {
  std::unique_ptr<Tweener> tween;
  if (spareTweens_.empty()) {
    tween = std::make_unique<Tweener>(*this);
    Grew();
  } else {
    tween = std::move(spareTweens_.back());
    spareTweens_.pop_back();
  }
  tween->Start(target, key, duration, std::move(begin));
  return Launch(std::move(tween));
}

SequenceTweener& TweenRunner::AddSequence(GameObject* target) {
  std::unique_ptr<Tweener> sequence;
  if (spareSequences_.empty()) {
    sequence = std::make_unique<SequenceTweener>(*this);
    Grew();
  } else {
    sequence = std::move(spareSequences_.back());
    spareSequences_.pop_back();
  }
  auto& started = static_cast<SequenceTweener&>(*sequence);
  started.Start(target);
  Launch(std::move(sequence));
  return started;
}

void TweenRunner::Grew() {
  // No list can hold more tweens than were ever made: given room for that when one is
  // made, the lists never grow while the made ones go round.
  ++made_;
  if (byId_.capacity() >= made_) return;
  const size_t room = made_ * 2;
  byId_.reserve(room);
  tweens_.reserve(room);
  spareTweens_.reserve(room);
  spareSequences_.reserve(room);
  sparePoints_.reserve(room);
  killScratch_.reserve(room);
}

Tweener& TweenRunner::Launch(std::unique_ptr<Tweener> tween) {
  tween->createdFrame = world_.time().frameCount;
  Tweener& added = *tween;
  byId_.emplace_back(added.id(), &added);
  tweens_.push_back(std::move(tween));
  return added;
}

void TweenRunner::Recycle(std::unique_ptr<Tweener> tween) {
  tween->Release();
  // The points go to a list of their own: the next shake may come on any tween.
  if (tween->points.capacity() > 0) sparePoints_.push_back(std::move(tween->points));
  tween->points = {};
  const auto it = std::lower_bound(byId_.begin(), byId_.end(), tween->id(),
                                   [](const auto& entry, uint64_t id) { return entry.first < id; });
  if (it != byId_.end() && it->first == tween->id()) byId_.erase(it);
  (tween->IsSequence() ? spareSequences_ : spareTweens_).push_back(std::move(tween));
}

std::vector<Vector3> TweenRunner::TakePoints() {
  if (sparePoints_.empty()) return {};
  std::vector<Vector3> points = std::move(sparePoints_.back());
  sparePoints_.pop_back();
  return points;
}

Tweener* TweenRunner::Find(uint64_t id) const {
  const auto it =
      std::lower_bound(byId_.begin(), byId_.end(), id,
                       [](const auto& entry, uint64_t wanted) { return entry.first < wanted; });
  return it != byId_.end() && it->first == id ? it->second : nullptr;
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
      tween->Complete();
    }
  }
  for (auto& tween : tweens_) {
    if (tween && tween->dead) Recycle(std::move(tween));
  }
  std::erase_if(tweens_, [](const auto& tween) { return !tween; });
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
  tween.Complete();
}

template <typename Match>
int TweenRunner::KillMatching(Match match, bool complete) {
  // Collected first: completing runs callbacks, which may start new tweens on the same
  // object; those are not the ones asked to stop. The list is borrowed, so a kill from
  // inside a completion gets a list of its own.
  std::vector<uint64_t> ids = std::move(killScratch_);
  ids.clear();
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
  killScratch_ = std::move(ids);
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

}  // namespace vanguard
