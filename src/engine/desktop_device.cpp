/*
 * Supplies the device identifier, the language name and the window facts. UniqueIdentifier caches
 * its answer under a mutex; on the first call ReadOrMakeIdentifier takes it from the file, or
 * makes a new one and has Keep store it through WriteAtomically. The window size and margins are
 * separate state without a lock, and their setters raise the version counter only when a value
 * really changes, so comparing versions is enough to notice a change.
 */
#include "engine/desktop_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/debug_log.h"
#include "engine/localization.h"

namespace fs = std::filesystem;

namespace vanguard {
namespace {

constexpr size_t kIdentifierDigits = 32;

// Capital digits are accepted too, although NewIdentifier writes only small ones.
bool IsIdentifier(std::string_view text) {
  return text.size() == kIdentifierDigits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Four 32-bit words give eight digits each, highest four bits first, which makes the 32 digits
// that IsIdentifier demands.
std::string NewIdentifier() {
  std::random_device entropy;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string identifier;
  for (int word = 0; word < 4; ++word) {
    const uint32_t bits = entropy();
    for (int shift = 28; shift >= 0; shift -= 4)
      identifier.push_back(kDigits[(bits >> shift) & 0xf]);
  }
  return identifier;
}

// Reads errno, so it has to run before any cleanup call that could overwrite it.
std::runtime_error SystemFailure(const std::string& what, const fs::path& path) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// Writes the whole text to a new file beside `target` and renames it over `target`, so a
// crash leaves either the old file or the new one, never half of one.
void WriteAtomically(const fs::path& target, std::string_view text) {
  // Being in the same folder keeps the rename within one file system, which it needs to replace
  // the target in one step.
  const fs::path temporary = target.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw SystemFailure("cannot create", temporary);
  auto fail = [&](const char* what) {
    // The message is built first because close and unlink may change errno.
    const std::runtime_error error = SystemFailure(what, temporary);
    ::close(fd);
    ::unlink(temporary.c_str());
    return error;
  };
  // A leftover temporary file of an earlier run keeps its mode through O_TRUNC.
  if (::fchmod(fd, 0600) != 0) throw fail("cannot restrict");
  size_t written = 0;
  // A write may take only part of the text, so each round goes on from what is already written. An
  // interrupted call is repeated, and a result of 0 counts as a failure, which keeps the loop from
  // spinning for ever.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw fail("cannot write");
    written += static_cast<size_t>(n);
  }
  // The contents must be on disk before the rename; otherwise a crash could leave the target name
  // on an incomplete file.
  if (::fsync(fd) != 0) throw fail("cannot flush");
  if (::close(fd) != 0) {
    ::unlink(temporary.c_str());
    throw SystemFailure("cannot close", temporary);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::runtime_error error = SystemFailure("cannot replace", target);
    ::unlink(temporary.c_str());
    throw error;
  }
  // The rename itself is only durable once the folder is flushed.
  const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // By now the new file is in place, so a folder that cannot be opened is not reported as a
  // failure.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace

DesktopDevice::DesktopDevice(fs::path dataFolder, std::string applicationVersion)
    : dataFolder_(std::move(dataFolder)), applicationVersion_(std::move(applicationVersion)) {}

std::string DesktopDevice::UniqueIdentifier() {
  std::lock_guard lock(identifierMutex_);
  // Empty means not asked for yet. The lock is held through the file work, so two threads making
  // the first call cannot end up with different identifiers.
  if (identifier_.empty()) identifier_ = ReadOrMakeIdentifier();
  return identifier_;
}

std::string DesktopDevice::ReadOrMakeIdentifier() const {
  const fs::path file = IdentifierFile();
  std::error_code error;
  // With an error code, exists answers false instead of throwing. A missing file, as on a first
  // launch, leaves the code clear and gets a new identifier without a warning.
  if (fs::exists(file, error)) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string kept = text.str();
    // Keep ends the file with one newline, which is not part of the identifier.
    if (!kept.empty() && kept.back() == '\n') kept.pop_back();
    if (in && IsIdentifier(kept)) return kept;
    // Refusing to start would lock the player out for good; a new identity at least plays.
    Debug::LogWarning("the device identifier in " + file.string() +
                      " is unreadable or damaged; a new one replaces it");
  } else if (error) {
    Debug::LogWarning("cannot look for the device identifier in " + file.string() + ": " +
                      error.message() + "; a new one replaces it");
  }
  std::string made = NewIdentifier();
  Keep(made);
  return made;
}

// Failures are logged and go no further, so the caller still gets the identifier it has just made.
void DesktopDevice::Keep(const std::string& identifier) const {
  try {
    fs::create_directories(dataFolder_);
    WriteAtomically(IdentifierFile(), identifier + "\n");
  } catch (const std::exception& failure) {
    Debug::LogError(std::string("cannot keep the device identifier (") + failure.what() +
                    "); it holds for this run only");
  }
}

std::string DesktopDevice::SystemLanguageName() const {
  return Localization::SystemLanguage() == "ko" ? "Korean" : "English";
}

SafeArea DesktopDevice::ScreenSafeArea() const {
  const float width = static_cast<float>(screenWidth_);
  const float height = static_cast<float>(screenHeight_);
  SafeArea area;
  // The left and bottom margins are clamped first, and the far edges may not fall below them. At
  // width 100 with margins of 80 left and 50 right, xMin is 80 and xMax is raised from 50 to 80,
  // an area of no width.
  area.xMin = std::min(marginLeft_, width);
  area.xMax = std::max(area.xMin, width - marginRight_);
  area.yMin = std::min(marginBottom_, height);
  area.yMax = std::max(area.yMin, height - marginTop_);
  return area;
}

ScreenOrientation DesktopDevice::Orientation() const {
  // A square window counts as portrait.
  return screenWidth_ > screenHeight_ ? ScreenOrientation::LandscapeLeft
                                      : ScreenOrientation::Portrait;
}

void DesktopDevice::SetScreenSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  if (width == screenWidth_ && height == screenHeight_) return;
  screenWidth_ = width;
  screenHeight_ = height;
  ++screenFactsVersion_;
}

void DesktopDevice::SetSafeAreaMargins(float top, float bottom, float left, float right) {
  // All four margins are checked before one is stored, so a refused call leaves no mixture of old
  // and new.
  for (const float margin : {top, bottom, left, right}) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(margin >= 0.0f) || !std::isfinite(margin)) {
      Debug::LogError("safe area margins must be finite and not negative, got " +
                      std::to_string(top) + "," + std::to_string(bottom) + "," +
                      std::to_string(left) + "," + std::to_string(right));
      return;
    }
  }
  if (top == marginTop_ && bottom == marginBottom_ && left == marginLeft_ &&
      right == marginRight_) {
    return;
  }
  marginTop_ = top;
  marginBottom_ = bottom;
  marginLeft_ = left;
  marginRight_ = right;
  ++screenFactsVersion_;
}

}  // namespace vanguard
