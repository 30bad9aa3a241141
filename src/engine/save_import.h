#pragma once

#include <filesystem>
#include <vector>

#include "engine/date_time.h"
#include "engine/preferences_store.h"
#include "engine/sqlite_preferences_store.h"

namespace vanguard {

// Replacing a whole save with another, the one way both an import by hand and a transfer
// from another device do it: the save is copied into its backups first, so the import can
// be undone, and then replaced in one transaction. The program registers the one over its
// save for the game to use while it runs; a save kept in memory has none.
class SaveImport final {
 public:
  SaveImport(SqlitePreferencesStore& save, std::filesystem::path backupsFolder);

  // Answers the backup made. Throws SaveError, and the save is then as it was (a failed
  // backup replaces nothing).
  std::filesystem::path Replace(const std::vector<PreferenceRow>& rows, DateTime now);

  static void Register(SaveImport* import);
  // Null while none is registered.
  static SaveImport* Current();

 private:
  SqlitePreferencesStore& save_;
  std::filesystem::path backupsFolder_;
};

}  // namespace vanguard
