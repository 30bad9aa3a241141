#include "engine/save_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vanguard {

SaveFolderLock::SaveFolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / fileName;
  // Close-on-exec: a program the game starts (a notification helper) must not inherit the
  // lock and keep holding it after the game is gone.
  do {
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) {
    throw std::filesystem::filesystem_error("cannot open the save folder's lock file", file,
                                            std::error_code(errno, std::generic_category()));
  }
  int locked = 0;
  do {
    locked = ::flock(descriptor_, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return;
  const int error = errno;
  ::close(descriptor_);
  descriptor_ = -1;
  if (error == EWOULDBLOCK) throw SaveFolderInUse(folder);
  throw std::filesystem::filesystem_error("cannot lock the save folder", file,
                                          std::error_code(error, std::generic_category()));
}

SaveFolderLock::~SaveFolderLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace vanguard
