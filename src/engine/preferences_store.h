#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vanguard {

// One value of the store under its key: what a whole save is read out as and written back
// from (a backup, a transfer to another device).
struct PreferenceRow {
  std::string key;
  std::variant<int32_t, float, std::string> value;
};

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

  // Every value, in key order.
  virtual std::vector<PreferenceRow> Rows() const = 0;
  // Makes `rows` the whole store at once (of a key given twice, the last value): when it
  // fails, by throwing, the store holds what it held before.
  virtual void ReplaceAll(const std::vector<PreferenceRow>& rows) = 0;
};

}  // namespace vanguard
