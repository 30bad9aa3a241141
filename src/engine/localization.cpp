/*
 * Keeps one table of texts per language and answers lookups from the table of the current one.
 * Load checks and builds each table completely before SetTable puts it in place under the
 * exclusive lock, SetLanguage chooses which table is current, and the lookups read under a shared
 * lock, so they do not block one another. Missed keys are recorded under a mutex of their own, so
 * a miss never needs the exclusive lock on the tables.
 */
#include "engine/localization.h"

#include <cctype>
#include <cstdlib>

#include "engine/debug_log.h"
#include "engine/resources.h"
#include "engine/text_format.h"

namespace vanguard {
namespace {

constexpr std::string_view kFallbackLanguage = "en";

// "ko", "ko_KR.UTF-8", "ko-KR" and "KO" all name Korean; "kok" (Konkani) does not.
bool IsLanguage(std::string_view locale, std::string_view code) {
  if (locale.size() < code.size()) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    // Only the locale's side is lowered, so `code` has to be given in lower case. The cast matters
    // because tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(locale[i])) != code[i]) return false;
  }
  return locale.size() == code.size() ||
         std::string_view("_-.@").find(locale[code.size()]) != std::string_view::npos;
}

// Answers null for a language without a table. The pointer leads into the map itself, so the
// callers here look it up with the lock already held.
template <class Tables>
const Localization::Table* FindTable(const Tables& tables, std::string_view language) {
  const auto table = tables.find(language);
  return table == tables.end() ? nullptr : &table->second;
}

std::string_view Environment(const char* name) {
  // getenv answers null for an unset variable; turning that into an empty view makes unset and
  // empty count the same in SystemLanguage.
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

Localization& Localization::Instance() {
  static Localization instance;
  return instance;
}

// Each table is set as soon as it is complete, so when a later language throws, those before it in
// the list stay loaded.
void Localization::Load(const Resources& resources, const std::vector<std::string>& languages) {
  for (const std::string& language : languages) {
    ResourceRecord record = resources.Load("Localization/" + language);
    if (!record.body.is_object()) {
      throw ResourceError(record.file.string(), "", "must be an object of key to text");
    }
    Table table;
    table.reserve(record.body.size());
    for (auto& [key, value] : record.body.items()) {
      if (!value.is_string()) throw ResourceError(record.file.string(), key, "must be text");
      table.emplace(key, std::move(value.get_ref<std::string&>()));
    }
    SetTable(language, std::move(table));
  }
}

void Localization::SetTable(const std::string& language, Table table) {
  std::unique_lock lock(tablesMutex_);
  tables_.insert_or_assign(language, std::move(table));
}

bool Localization::SetLanguage(std::string_view language) {
  bool known = false;
  {
    std::unique_lock lock(tablesMutex_);
    known = tables_.contains(language);
    // With no table for "fr", the language becomes "en" and the answer is false, even if "en" has
    // no table either.
    language_ = known ? std::string(language) : std::string(kFallbackLanguage);
  }
  // Numbers follow the language the game shows, not that of a table set built aside.
  if (this == &Instance()) TextFormat::SetCurrentCulture(Culture::ForLanguage(language_));
  return known;
}

std::vector<std::string> Localization::Languages() const {
  std::shared_lock lock(tablesMutex_);
  std::vector<std::string> languages;
  for (const auto& [language, table] : tables_) languages.push_back(language);
  return languages;
}

std::string Localization::Get(std::string_view key) const {
  // Copied under the lock, so that the warning below can name the language after the lock is
  // released.
  std::string language;
  {
    std::shared_lock lock(tablesMutex_);
    language = language_;
    if (const Table* table = FindTable(tables_, language_)) {
      // The table hashes std::string only, so the key is copied once for the lookup.
      if (const auto entry = table->find(std::string(key)); entry != table->end()) {
        return entry->second;
      }
    }
  }
  bool firstMiss = false;
  {
    std::lock_guard lock(missingMutex_);
    // The set holds keys without their language: a key reported once stays silent after a switch
    // to another language that lacks it too.
    firstMiss = reportedMissing_.emplace(key).second;
  }
  if (firstMiss) {
    Debug::LogWarning("Localization: no text for key '" + std::string(key) + "' in language '" +
                      language + "'");
  }
  return std::string(key);
}

// A key without a text answers false even when `text` equals the key, which is what Get would
// return for it.
bool Localization::Shows(std::string_view key, std::string_view text) const {
  std::shared_lock lock(tablesMutex_);
  const Table* table = FindTable(tables_, language_);
  if (table == nullptr) return false;
  const auto entry = table->find(std::string(key));
  return entry != table->end() && entry->second == text;
}

bool Localization::Has(std::string_view key) const {
  std::shared_lock lock(tablesMutex_);
  const Table* table = FindTable(tables_, language_);
  return table && table->contains(std::string(key));
}

bool Localization::Has(std::string_view language, std::string_view key) const {
  std::shared_lock lock(tablesMutex_);
  const Table* table = FindTable(tables_, language);
  return table && table->contains(std::string(key));
}

const Localization::Table* Localization::TableOf(std::string_view language) const {
  std::shared_lock lock(tablesMutex_);
  return FindTable(tables_, language);
}

std::string Localization::SystemLanguage() {
  // The usual precedence: LC_ALL over LC_MESSAGES over LANG decides the locale, and the
  // LANGUAGE preference list overrides it unless the locale is the plain "C" one.
  std::string_view locale = Environment("LC_ALL");
  if (locale.empty()) locale = Environment("LC_MESSAGES");
  if (locale.empty()) locale = Environment("LANG");
  // An empty locale passes this test, so LANGUAGE counts even when the other three are unset. With
  // LANG=C it is skipped, and the answer is "en" whatever the list says.
  if (locale != "C" && locale != "POSIX") {
    std::string_view list = Environment("LANGUAGE");
    while (!list.empty()) {
      const size_t end = list.find(':');
      const std::string_view entry = list.substr(0, end);
      // "fr:ko:en" gives "fr", which matches neither, then "ko", which is returned. The last entry
      // has no colon after it, so the list becomes empty and the loop ends.
      list = end == list.npos ? std::string_view() : list.substr(end + 1);
      // The first entry that we have texts for wins, as a preference list intends.
      if (IsLanguage(entry, "ko")) return "ko";
      if (IsLanguage(entry, "en")) return "en";
    }
  }
  return IsLanguage(locale, "ko") ? "ko" : std::string(kFallbackLanguage);
}

std::string Localize(std::string_view key) {
  return Localization::Instance().Get(key);
}

}  // namespace vanguard
