/*
 * Fills in the save's key patterns and tells this device's settings from the player's progress.
 */
#include "progress/save_keys.h"

#include <algorithm>
#include <array>

namespace vanguard {

bool SaveKeys::IsDeviceSetting(std::string_view key) {
  static constexpr std::array kDeviceSettings = {push,      bgm,      sfx,          bgmVolume,
                                                 sfxVolume, textSize, reducedMotion};
  return std::find(kDeviceSettings.begin(), kDeviceSettings.end(), key) != kDeviceSettings.end();
}

std::string SaveKeys::Of(std::string_view pattern, int32_t id) {
  return Of(pattern, std::to_string(id));
}

std::string SaveKeys::Of(std::string_view pattern, std::string_view name) {
  std::string key;
  Into(key, pattern, name);
  return key;
}

// Replaces only the first "{0}"; a pattern without one is copied unchanged. `name` must not point
// into `key`, which is overwritten before `name` is read.
void SaveKeys::Into(std::string& key, std::string_view pattern, std::string_view name) {
  key.assign(pattern);
  if (const auto at = key.find("{0}"); at != std::string::npos) key.replace(at, 3, name);
}

std::string SaveKeys::PartyMember(int32_t slotIndex) {
  return std::string(partyMemberPrefix) + std::to_string(slotIndex + 1);
}

}  // namespace vanguard
