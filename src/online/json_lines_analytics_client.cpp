/*
 * Appends analytics and crash records to a local file as JSON lines. The public logging calls
 * format their record with Line and pass it to Append, which opens the file on first use, so a
 * dependency check beforehand is optional. `fileMutex_` guards the descriptor and keeps lines from
 * mixing, while `checksMutex_` guards only the list of check threads.
 */
#include "online/json_lines_analytics_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "engine/debug_log.h"

namespace fs = std::filesystem;

namespace vanguard {
namespace {

using Field = std::pair<const char*, std::string_view>;

// `ordered_json` keeps the keys in the order they are set: time, kind, then the fields. The indent
// of -1 puts the object on one line, and a line break inside a value is written as an escape, so
// one record can't spread over two lines.
std::string Line(DateTime time, std::string_view kind, std::initializer_list<Field> fields) {
  nlohmann::ordered_json line;
  line["time"] = time.ToString();
  line["kind"] = kind;
  for (const auto& [key, value] : fields) line[key] = value;
  // A name that is not valid UTF-8 is still worth its line; the bad bytes become U+FFFD.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

JsonLinesAnalyticsClient::JsonLinesAnalyticsClient(fs::path dataFolder, std::string_view file)
    : dataFolder_(std::move(dataFolder)), file_(file) {}

// The threads are joined before the descriptor is closed, because a check still running may be
// opening the file or logging from its continuation.
JsonLinesAnalyticsClient::~JsonLinesAnalyticsClient() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(checksMutex_);
    running.swap(checks_);
  }
  for (std::thread& check : running) check.join();
  if (fd_ >= 0) ::close(fd_);
}

void JsonLinesAnalyticsClient::CheckDependencies(
    std::function<void(bool available, std::string status)> done) {
  // Made under the lock, so that the destructor either sees the thread or it never starts.
  std::lock_guard lock(checksMutex_);
  // A finished thread stays in `checks_` until the destructor joins it.
  checks_.emplace_back([this, done = std::move(done)] {
    bool available = true;
    std::string status;
    try {
      // Released at the end of the try block, before `done` runs, so the continuation may itself
      // log an event without blocking on the mutex its own thread holds.
      std::lock_guard lock(fileMutex_);
      OpenLocked();
    } catch (const std::exception& failure) {
      available = false;
      status = failure.what();
    }
    try {
      if (done) done(available, std::move(status));
    } catch (const std::exception& failure) {
      // Nothing may escape a thread; the caller's continuation should not throw anyway.
      Debug::LogError(std::string("analytics dependency check continuation failed: ") +
                      failure.what());
    } catch (...) {
      Debug::LogError("analytics dependency check continuation failed");
    }
  });
}

// The time is taken before Append waits for the lock, so lines from two threads may stand in the
// file slightly out of time order.
void JsonLinesAnalyticsClient::LogEvent(std::string_view name) {
  Append(Line(wallClock_.UtcNow(), "event", {{"name", name}}));
}

void JsonLinesAnalyticsClient::SetUserId(std::string_view id) {
  Append(Line(wallClock_.UtcNow(), "user", {{"value", id}}));
}

void JsonLinesAnalyticsClient::SetCrashUserId(std::string_view id) {
  Append(Line(wallClock_.UtcNow(), "crash_user", {{"value", id}}));
}

void JsonLinesAnalyticsClient::SetCrashCustomKey(std::string_view key, std::string_view value) {
  Append(Line(wallClock_.UtcNow(), "crash_key", {{"name", key}, {"value", value}}));
}

// The caller must hold `fileMutex_`. After a failure `fd_` stays negative, so the next call tries
// the folder and the file again.
void JsonLinesAnalyticsClient::OpenLocked() {
  if (fd_ >= 0) return;
  std::error_code error;
  fs::create_directories(dataFolder_, error);
  if (error) {
    throw std::runtime_error("cannot make the analytics folder " + dataFolder_.string() + ": " +
                             error.message());
  }
  const fs::path file = File();
  // O_APPEND puts each write at the current end of the file, and mode 0600 leaves a newly created
  // file to its owner alone.
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    throw std::runtime_error("cannot open " + file.string() +
                             " for appending: " + std::strerror(errno));
  }
}

void JsonLinesAnalyticsClient::Append(const std::string& line) {
  std::lock_guard lock(fileMutex_);
  OpenLocked();
  size_t written = 0;
  // `write` may accept only part of the data: if 50 of 120 bytes went out, the next round sends
  // the 70 left. An interrupted call is repeated, and a result of 0 counts as a failure so that
  // the loop can't spin.
  while (written < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw std::runtime_error("cannot append to " + File().string() + ": " + std::strerror(errno));
    }
    written += static_cast<size_t>(n);
  }
}

}  // namespace vanguard
