/*
 * Copies a save out of the data folder or replaces the one in it. Export checks both paths, takes
 * the folder lock and lets the store write the copy. Import goes through a staging copy: it is
 * opened as a store to prove it readable, its rows replace those of the real save, and its files
 * are removed on the way out. Refusals detected here return 2 with a message; other failures leave
 * as exceptions.
 */
#include "app/save_file_commands.h"

#include <memory>
#include <ostream>
#include <string>
#include <system_error>

#include "app/platform_services.h"
#include "engine/save_backups.h"
#include "engine/save_error.h"
#include "engine/save_folder_lock.h"
#include "engine/save_import.h"
#include "engine/sqlite_preferences_store.h"
#include "progress/save_summary.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

std::string Summary(const SqlitePreferencesStore& save) {
  const SaveSummary summary = SaveSummary::Of(save);
  return "stage " + std::to_string(summary.stage) + " (best " + std::to_string(summary.best) +
         "), " + std::to_string(summary.heroes) + " heroes, gold " + std::to_string(summary.gold);
}

// The file's copy, its write-ahead log and index beside it.
void RemoveDatabase(const fs::path& file) {
  // The error_code overload of remove does not throw on a file system error, which matters because
  // Cleanup calls this from a destructor.
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path part = file;
    part += suffix;
    fs::remove(part, ignored);
  }
}

}  // namespace

int SaveFileCommands::Export(const fs::path& dataDir, const fs::path& file, std::ostream& out,
                             std::ostream& err) {
  std::error_code error;
  if (fs::exists(file, error)) {
    err << "error: " << file.string() << " already exists; name a new file\n";
    return 2;
  }
  const fs::path savePath = dataDir / PlatformServices::saveFileName;
  if (!fs::exists(savePath, error)) {
    err << "error: there is no save to export in " << dataDir.string() << '\n';
    return 2;
  }
  SaveFolderLock lock(dataDir);
  const SqlitePreferencesStore save(savePath);
  save.CopyTo(file);
  out << "Exported the save (" << Summary(save) << ") to " << file.string() << '\n';
  return 0;
}

int SaveFileCommands::Import(const fs::path& dataDir, const fs::path& file, DateTime now,
                             std::ostream& out, std::ostream& err) {
  std::error_code error;
  // SQLite accepts a zero-length file as a new, empty database, so one is refused here.
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) == 0) {
    err << "error: not imported, nothing changed: " << file.string()
        << (fs::exists(file, error) ? " is empty or not a file, not a save of this game\n"
                                    : " does not exist\n");
    return 2;
  }
  fs::create_directories(dataDir);
  SaveFolderLock lock(dataDir);
  // The file is checked on a copy, so that neither it nor the save is touched when it is
  // not ours (opening a save sets it up for writing).
  const fs::path staging = dataDir / "import-check.db";
  // copy_file fails when its target exists, so leftovers of an interrupted import go first.
  RemoveDatabase(staging);
  fs::copy_file(file, staging);
  // incoming is declared later and so destroyed earlier: the staging database is closed before its
  // files are removed, on a return and on an exception alike.
  struct Cleanup {
    fs::path file;
    ~Cleanup() { RemoveDatabase(file); }
  } cleanup{staging};
  std::unique_ptr<SqlitePreferencesStore> incoming;
  try {
    incoming = std::make_unique<SqlitePreferencesStore>(staging);
  } catch (const SaveError& refused) {
    std::string reason = refused.what();
    // Cuts through the first colon and space: "a: b: c" leaves "b: c", printed after the file's
    // own name.
    reason.erase(0, reason.find(": ") + 2);
    err << "error: not imported, nothing changed: " << file.string() << ": " << reason << '\n';
    return 2;
  }
  SqlitePreferencesStore save(dataDir / PlatformServices::saveFileName);
  // Read now, since Replace overwrites the rows it describes.
  const std::string before = Summary(save);
  const fs::path backup =
      SaveImport(save, dataDir / SaveBackups::folderName).Replace(incoming->Rows(), now);
  out << "Imported " << file.string() << ": now " << Summary(save) << "; the save it replaced ("
      << before << ") is kept in " << backup.string() << '\n';
  return 0;
}

}  // namespace vanguard
