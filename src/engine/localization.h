#pragma once

#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vanguard {

class Resources;

// The localization tables of every language and the current language. Lookups of a
// key that the current table lacks answer the key itself, and the first such miss of
// each key is reported once in the debug log.
class Localization final {
 public:
  using Table = std::unordered_map<std::string, std::string>;

  // The process-wide tables used by Localize().
  static Localization& Instance();

  // Loads "Localization/<language>" for each language (a flat JSON object of key to text).
  // Throws ResourceError naming the file when one is missing, does not parse or holds a
  // value that is not text.
  void Load(const Resources& resources, const std::vector<std::string>& languages);
  void SetTable(const std::string& language, Table table);

  // Unknown languages fall back to "en"; answers whether the language has a table.
  bool SetLanguage(std::string_view language);
  const std::string& Language() const { return language_; }
  std::vector<std::string> Languages() const;

  std::string Get(std::string_view key) const;
  // Whether `text` is already the current text of the key: a label refreshed at every
  // turn of the battle asks this instead of copying the text again.
  bool Shows(std::string_view key, std::string_view text) const;
  bool Has(std::string_view key) const;
  bool Has(std::string_view language, std::string_view key) const;
  const Table* TableOf(std::string_view language) const;

  // The language of the system (LANGUAGE / LC_ALL / LC_MESSAGES / LANG), as "en" or "ko".
  static std::string SystemLanguage();

 private:
  // Guards the tables and the language, so that a background task may call Localize()
  // while the main thread switches the language.
  mutable std::shared_mutex tablesMutex_;
  std::map<std::string, Table, std::less<>> tables_;
  std::string language_ = "en";
  mutable std::mutex missingMutex_;
  mutable std::set<std::string, std::less<>> reportedMissing_;
};

// The current language's text of a key.
std::string Localize(std::string_view key);

}  // namespace vanguard
