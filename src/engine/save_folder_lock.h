#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace vanguard {

// Another game process holds the save folder.
class SaveFolderInUse final : public std::runtime_error {
 public:
  explicit SaveFolderInUse(const std::filesystem::path& folder)
      : std::runtime_error("Endless Vanguard is already running on this save: " + folder.string()),
        folder_(folder) {}

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// One game process per save folder: two would overwrite each other's progress. The lock is
// the operating system's (an exclusive flock on a file in the folder), so it ends with the
// process however that ends, kill -9 included, and a crash never leaves a stale lock. Take
// it before anything in the folder is opened; a second process is then refused having
// touched nothing.
class SaveFolderLock final {
 public:
  static constexpr std::string_view fileName = "vanguard.lock";

  // Throws SaveFolderInUse while another process holds the folder, and
  // std::filesystem::filesystem_error when the lock file cannot be made or locked.
  explicit SaveFolderLock(const std::filesystem::path& folder);
  ~SaveFolderLock();
  SaveFolderLock(const SaveFolderLock&) = delete;
  SaveFolderLock& operator=(const SaveFolderLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace vanguard
