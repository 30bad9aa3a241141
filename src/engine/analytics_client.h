#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vanguard {

// The analytics and crash-reporting services the game reports to. Every call may fail by
// throwing; the game's fronts catch and log, so no failure reaches play.
class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;

  // Checks (and where it can, fixes) what the client depends on, on a background task, and
  // reports whether it is available; the string is the status when it is not.
  virtual void CheckDependencies(std::function<void(bool available, std::string status)> done) = 0;
  virtual void LogEvent(std::string_view name) = 0;
  virtual void SetUserId(std::string_view id) = 0;
  virtual void SetCrashUserId(std::string_view id) = 0;
  virtual void SetCrashCustomKey(std::string_view key, std::string_view value) = 0;
};

}  // namespace vanguard
