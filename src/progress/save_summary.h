#pragma once

#include <cstdint>

namespace vanguard {

class PreferencesStore;

// What a player recognises a save by, read straight from a store (this device's save or
// one arriving from elsewhere) with the defaults a fresh save reads.
struct SaveSummary {
  int32_t stage = 1;   // LastPlayingStage
  int32_t best = 1;    // LastClearedStage
  int32_t heroes = 0;  // heroes owned
  int32_t gold = 0;

  static SaveSummary Of(const PreferencesStore& save);
};

}  // namespace vanguard
