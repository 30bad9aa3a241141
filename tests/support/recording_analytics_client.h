#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/analytics_client.h"

namespace vanguard {

// Keeps every analytics call, from any thread. The dependency check answers `available`
// and `status`, either at once on the caller's thread, on a thread of its own (joined by
// WaitForChecks or the destructor, as a real client would), or only when the test calls
// FinishDeferredChecks. Calls named in `failingCalls` ("CheckDependencies", "LogEvent",
// "SetUserId", "SetCrashUserId", "SetCrashCustomKey") throw std::runtime_error.
class RecordingAnalyticsClient final : public AnalyticsClient {
 public:
  enum class Answer { Immediately, OnBackgroundThread, WhenTold };

  ~RecordingAnalyticsClient() override;

  void CheckDependencies(std::function<void(bool available, std::string status)> done) override;
  void LogEvent(std::string_view name) override;
  void SetUserId(std::string_view id) override;
  void SetCrashUserId(std::string_view id) override;
  void SetCrashCustomKey(std::string_view key, std::string_view value) override;

  void WaitForChecks();
  // Answers the checks held back so far, on a background thread, and waits for them.
  void FinishDeferredChecks();

  // Copies taken under the lock, so tests may read while a check thread writes.
  std::vector<std::string> Events() const;
  std::string UserId() const;
  std::string CrashUserId() const;
  std::vector<std::pair<std::string, std::string>> CrashKeys() const;
  int CheckCount() const;

  Answer answer = Answer::OnBackgroundThread;
  bool available = true;
  std::string status = "Available";
  std::set<std::string> failingCalls;

 private:
  void Record(const char* call, const std::function<void()>& record);

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::string userId_;
  std::string crashUserId_;
  std::vector<std::pair<std::string, std::string>> crashKeys_;
  int checkCount_ = 0;
  std::vector<std::function<void(bool, std::string)>> deferred_;
  std::vector<std::thread> threads_;
};

}  // namespace vanguard
