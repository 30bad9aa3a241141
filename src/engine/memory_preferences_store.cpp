/*
 * Holds each value as a variant under its key, in a map whose comparator takes string views, so
 * finding a key builds no string. The numeric and text getters go through Find, which answers null
 * both for an absent key and for a value of another type; after SetFloat("a", 1.5f), GetInt("a",
 * 7) answers 7.
 */
#include "engine/memory_preferences_store.h"

#include <utility>

namespace vanguard {

template <typename T>
const T* MemoryPreferencesStore::Find(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

// Replaces whatever the key held, its type included; the key is copied only when it is new.
void MemoryPreferencesStore::Put(std::string_view key, Value value) {
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

int32_t MemoryPreferencesStore::GetInt(std::string_view key, int32_t defaultValue) const {
  const int32_t* value = Find<int32_t>(key);
  return value ? *value : defaultValue;
}

void MemoryPreferencesStore::SetInt(std::string_view key, int32_t value) {
  Put(key, value);
}

float MemoryPreferencesStore::GetFloat(std::string_view key, float defaultValue) const {
  const float* value = Find<float>(key);
  return value ? *value : defaultValue;
}

void MemoryPreferencesStore::SetFloat(std::string_view key, float value) {
  Put(key, value);
}

std::string MemoryPreferencesStore::GetString(std::string_view key,
                                              std::string_view defaultValue) const {
  const std::string* value = Find<std::string>(key);
  return value ? *value : std::string(defaultValue);
}

void MemoryPreferencesStore::SetString(std::string_view key, std::string_view value) {
  // A text written again (the last-played time, every few seconds) reuses its buffer.
  const auto it = values_.find(key);
  if (it != values_.end()) {
    if (auto* text = std::get_if<std::string>(&it->second)) {
      text->assign(value);
      return;
    }
  }
  Put(key, std::string(value));
}

bool MemoryPreferencesStore::HasKey(std::string_view key) const {
  // The type is not looked at, so a key can be present while a getter of another type answers its
  // default.
  return values_.contains(key);
}

std::vector<PreferenceRow> MemoryPreferencesStore::Rows() const {
  std::vector<PreferenceRow> rows;
  rows.reserve(values_.size());
  for (const auto& [key, value] : values_) rows.push_back({key, value});
  return rows;
}

void MemoryPreferencesStore::ReplaceAll(const std::vector<PreferenceRow>& rows) {
  // Filled aside and moved in at the end, so an exception while copying rows leaves the old values
  // untouched. Put lets a later duplicate overwrite an earlier one.
  MemoryPreferencesStore replaced;
  for (const PreferenceRow& row : rows) replaced.Put(row.key, row.value);
  values_ = std::move(replaced.values_);
}

}  // namespace vanguard
