/*
 * Writes timestamped copies of the save into one folder and prunes the oldest. MakeDaily first
 * looks through List for a daily copy of the same date, while MakeBeforeImport goes straight to
 * Make, which names the file, copies the save and then removes the surplus. The file names are the
 * only record kept, so the checks on them and the naming in Make must change together.
 */
#include "engine/save_backups.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace vanguard {
namespace {

// "save-20261225T223500Z-daily.db": the moment first, so names sort oldest first.
constexpr std::string_view kPrefix = "save-";
constexpr std::string_view kBackupExtension = ".db";
constexpr std::string_view kDaily = "daily";

std::string Stamp(DateTime now) {
  char text[32];
  // Zero padding keeps the fields aligned, so text order is time order for four-digit years.
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", now.Year(), now.Month(), now.Day(),
                now.Hour(), now.Minute(), now.Second());
  return text;
}

bool IsBackup(const std::string& name) {
  // The 17 counts the 16-character stamp and the dash after it, so some text must follow before
  // the extension; the T is at index 13.
  return name.starts_with(kPrefix) && name.ends_with(kBackupExtension) &&
         name.size() > kPrefix.size() + 17 + kBackupExtension.size() &&
         name[kPrefix.size() + 8] == 'T';
}

}  // namespace

SaveBackups::SaveBackups(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::vector<std::filesystem::path> SaveBackups::List() const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    if (entry.is_regular_file(error) && IsBackup(entry.path().filename().string())) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::filesystem::path> SaveBackups::MakeDaily(const SqlitePreferencesStore& save,
                                                            DateTime now) {
  const std::string day = std::string(kPrefix) + Stamp(now).substr(0, 8);
  for (const auto& file : List()) {
    const std::string name = file.filename().string();
    if (name.starts_with(day) &&
        name.ends_with(std::string(kDaily) + std::string(kBackupExtension))) {
      return std::nullopt;
    }
  }
  return Make(save, now, kDaily);
}

std::filesystem::path SaveBackups::MakeBeforeImport(const SqlitePreferencesStore& save,
                                                    DateTime now) {
  return Make(save, now, "import");
}

std::filesystem::path SaveBackups::Make(const SqlitePreferencesStore& save, DateTime now,
                                        std::string_view kind) {
  std::filesystem::create_directories(folder_);
  const std::string base = std::string(kPrefix) + Stamp(now) + "-" + std::string(kind);
  std::filesystem::path file = folder_ / (base + std::string(kBackupExtension));
  // Two in the same second (imports in a row) each keep their own file.
  for (int n = 2; std::filesystem::exists(file); ++n) {
    file = folder_ / (base + "-" + std::to_string(n) + std::string(kBackupExtension));
  }
  save.CopyTo(file);
  std::vector<std::filesystem::path> files = List();
  std::error_code ignored;
  // Both kinds share one limit: if kept were 3, five files would lose the first two. Adding to i
  // avoids an unsigned underflow when there are fewer files than kept.
  for (std::size_t i = 0; i + kept < files.size(); ++i) std::filesystem::remove(files[i], ignored);
  return file;
}

}  // namespace vanguard
