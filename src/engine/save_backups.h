#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/date_time.h"
#include "engine/sqlite_preferences_store.h"

namespace vanguard {

// Copies of the save kept beside it, so a damaged disk, a bad import or a mistake can be
// undone: one a day (the first start of each UTC day) and one before every import, the
// newest `kept` of them. Each is a whole save a player can bring back with --import-save.
// Files in the folder that are not named as our backups are never touched.
class SaveBackups final {
 public:
  static constexpr std::size_t kept = 8;
  static constexpr std::string_view folderName = "backups";

  explicit SaveBackups(std::filesystem::path folder);

  // The day's backup, unless that day already has one; the file made, if any.
  std::optional<std::filesystem::path> MakeDaily(const SqlitePreferencesStore& save, DateTime now);
  std::filesystem::path MakeBeforeImport(const SqlitePreferencesStore& save, DateTime now);
  // Oldest first.
  std::vector<std::filesystem::path> List() const;

 private:
  std::filesystem::path Make(const SqlitePreferencesStore& save, DateTime now,
                             std::string_view kind);

  std::filesystem::path folder_;
};

}  // namespace vanguard
