#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/analytics_client.h"
#include "engine/system_clock.h"

namespace vanguard {

// Analytics and crash reporting kept on the device: every event and identity becomes one
// JSON object on its own line, appended to a file in the data folder, e.g.
//   {"time":"2024-03-15T12:00:00.0000000Z","kind":"event","name":"RV_Gem"}
// with the kinds "event" (name), "user" (value), "crash_user" (value) and "crash_key"
// (name, value). Lines go out whole, one write each, so neither threads nor a crash leave
// half a line. Any call may come from any thread; a failed write throws.
class JsonLinesAnalyticsClient final : public AnalyticsClient {
 public:
  static constexpr std::string_view fileName = "analytics.jsonl";

  // Appends to dataFolder/file.
  explicit JsonLinesAnalyticsClient(std::filesystem::path dataFolder,
                                    std::string_view file = fileName);
  // Waits for dependency checks still running, so none outlives the client.
  ~JsonLinesAnalyticsClient() override;
  JsonLinesAnalyticsClient(const JsonLinesAnalyticsClient&) = delete;
  JsonLinesAnalyticsClient& operator=(const JsonLinesAnalyticsClient&) = delete;

  // On a thread of its own: makes the data folder if it is missing and opens the file for
  // appending; `done` runs on that thread with the outcome and, when not available, why.
  void CheckDependencies(std::function<void(bool available, std::string status)> done) override;
  void LogEvent(std::string_view name) override;
  void SetUserId(std::string_view id) override;
  void SetCrashUserId(std::string_view id) override;
  void SetCrashCustomKey(std::string_view key, std::string_view value) override;

  std::filesystem::path File() const { return dataFolder_ / file_; }

 private:
  void Append(const std::string& line);
  void OpenLocked();

  const std::filesystem::path dataFolder_;
  const std::string file_;
  const SystemClock wallClock_;
  std::mutex fileMutex_;
  int fd_ = -1;
  std::mutex checksMutex_;
  std::vector<std::thread> checks_;
};

}  // namespace vanguard
