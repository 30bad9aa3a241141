#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vanguard {

// The persistent key-value store that holds the player's progress: integers, floats and
// texts under flat keys. Every set is durable once it returns. A key holds one value of
// one type; reading it as another type answers the default, as for an absent key.
class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;

  virtual int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
};

}  // namespace vanguard
