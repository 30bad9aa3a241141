/*
 * Swaps every row of the save for a given set, after a backup whose path it answers, and keeps one
 * process-wide pointer through which the game reaches the registered import.
 */
#include "engine/save_import.h"

#include <utility>

#include "engine/save_backups.h"

namespace vanguard {
namespace {

SaveImport* registeredImport = nullptr;

}  // namespace

SaveImport::SaveImport(SqlitePreferencesStore& save, std::filesystem::path backupsFolder)
    : save_(save), backupsFolder_(std::move(backupsFolder)) {}

std::filesystem::path SaveImport::Replace(const std::vector<PreferenceRow>& rows, DateTime now) {
  std::filesystem::path backup = SaveBackups(backupsFolder_).MakeBeforeImport(save_, now);
  save_.ReplaceAll(rows);
  return backup;
}

// The pointer is borrowed, not owned: register null before the import is destroyed, or Current
// would answer a dangling one.
void SaveImport::Register(SaveImport* import) {
  registeredImport = import;
}

SaveImport* SaveImport::Current() {
  return registeredImport;
}

}  // namespace vanguard
