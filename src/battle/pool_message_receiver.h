#pragma once

namespace vanguard {

// Implemented by components that want to hear when their pooled copy is handed out or
// taken back. The pool tells every component of the copy and its descendants that
// implements it; a pooled object needs none.
class PoolMessageReceiver {
 public:
  virtual ~PoolMessageReceiver() = default;

  // The copy was just activated and handed out; the caller places it afterwards.
  virtual void OnSpawn() {}
  // The copy is about to be deactivated and kept for the next spawn.
  virtual void OnDespawn() {}
};

}  // namespace vanguard
