#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "server/core/backend_core.h"
#include "server/storage/backend_storage.h"

namespace vanguard {

// The clock of the backend on the player's own device. That device's clock is the player's
// to set, and every daily limit, buff end, offline reward and expiry is counted on the
// backend's time, so it must never run backwards: it serves the device's time, except that
// once the device clock falls behind a time already served, it serves that time instead and
// goes on from there at the pace of a clock no one can set (the time since the machine
// started), until the device clock passes it again. The latest time served is kept in the
// backend's storage, so a restart carries on from it. A forward jump cannot be told from a
// long absence and is served as it comes.
class NeverBackwardsClock final {
 public:
  // Seconds of a clock that only runs forwards, from any start.
  using Elapsed = std::function<double()>;

  // The device's clock is the system's unless one is given, the forward-only one the time
  // since boot (sleep included).
  explicit NeverBackwardsClock(backend::BackendStorage& storage,
                               backend::BackendCore::Clock device = {}, Elapsed elapsed = {});

  // Unix seconds; thread-safe. Throws StorageError when the storage fails.
  int64_t Now();

  static double SecondsSinceBoot();

 private:
  // A time served, and the forward-only clock's reading then.
  struct Anchor {
    int64_t served;
    double elapsed;
  };

  backend::BackendStorage& storage_;
  backend::BackendCore::Clock device_;
  Elapsed elapsed_;
  std::mutex mutex_;
  std::optional<Anchor> anchor_;
};

}  // namespace vanguard
