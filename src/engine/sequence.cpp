/*
 * Builds a sequence through a handle that holds an id, not the tweener. Each building call
 * resolves the id afresh and does nothing when no sequence answers to it, so a chain can run on
 * after the sequence has gone. Append, Join and Insert differ only in the time they give Place,
 * which moves the tween out of the world's runner and into the sequence.
 */
#include "engine/sequence.h"

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/sequence_tweener.h"
#include "engine/tween_runner.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Null for a null tween as well as for one of another kind, so callers need a single check.
SequenceTweener* AsSequence(Tweener* tween) {
  return dynamic_cast<SequenceTweener*>(tween);
}

}  // namespace

Sequence Sequence::Create(GameObject* target) {
  World* world = target ? &target->world() : World::Current();
  if (!world) {
    Debug::LogError("Sequence::Create needs a current World");
    return {};
  }
  return Sequence(world->tweens().AddSequence(target).id());
}

Sequence& Sequence::Place(float atSeconds, Tween tween) {
  SequenceTweener* sequence = AsSequence(Resolve());
  if (!sequence || tween.id() == 0) return *this;
  // Tested before Take, which would otherwise move this sequence's own tweener out of the runner
  // to be put inside itself.
  if (tween.id() == id_) {
    Debug::LogWarning("A sequence can't contain itself");
    return *this;
  }
  std::unique_ptr<Tweener> step = World::Current()->tweens().Take(tween.id());
  if (!step) {
    Debug::LogWarning("Only a running tween that is in no sequence yet can join a sequence");
    return *this;
  }
  sequence->Insert(atSeconds, std::move(step));
  return *this;
}

// Steps of 0.2 and 1 second appended to an empty sequence start at 0 and 0.2; the next one
// appended starts at 1.2.
Sequence& Sequence::Append(Tween tween) {
  SequenceTweener* sequence = AsSequence(Resolve());
  return sequence ? Place(sequence->end(), tween) : *this;
}

// The last step placed counts, whichever call placed it: after an Insert or a callback at 3
// seconds, Join starts at 3 too.
Sequence& Sequence::Join(Tween tween) {
  SequenceTweener* sequence = AsSequence(Resolve());
  return sequence ? Place(sequence->lastStart(), tween) : *this;
}

Sequence& Sequence::Insert(float atSeconds, Tween tween) {
  return Place(std::max(0.0f, atSeconds), tween);
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (SequenceTweener* sequence = AsSequence(Resolve())) sequence->AddInterval(seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
  if (SequenceTweener* sequence = AsSequence(Resolve())) {
    // A callback takes no time, so a tween appended next starts at the same moment, but is reached
    // after it.
    sequence->InsertCallback(sequence->end(), std::move(callback));
  }
  return *this;
}

Sequence& Sequence::SetDelay(float seconds) {
  Tween::SetDelay(seconds);
  return *this;
}

Sequence& Sequence::SetUnscaled(bool unscaled) {
  Tween::SetUnscaled(unscaled);
  return *this;
}

Sequence& Sequence::SetId(const void* id) {
  Tween::SetId(id);
  return *this;
}

Sequence& Sequence::OnComplete(TweenCallback callback) {
  Tween::OnComplete(std::move(callback));
  return *this;
}

}  // namespace vanguard
