#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>

#include "engine/preferences_store.h"

namespace vanguard {

// The preferences store in memory only: for tests, and as the read side of the SQLite
// store, so that both follow the same type rule.
class MemoryPreferencesStore final : public PreferencesStore {
 public:
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
  void SetInt(std::string_view key, int32_t value) override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  void SetFloat(std::string_view key, float value) override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  std::vector<PreferenceRow> Rows() const override;
  void ReplaceAll(const std::vector<PreferenceRow>& rows) override;

 private:
  using Value = decltype(PreferenceRow::value);

  template <typename T>
  const T* Find(std::string_view key) const;
  void Put(std::string_view key, Value value);

  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace vanguard
