/*
 * Stores what each analytics call was given, under one mutex, and lets a test choose when and on
 * which thread a dependency check is answered. Every recording call passes through Record, which
 * can be told to throw instead. Background checks wait in `threads_` until joined, held ones in
 * `deferred_` until the test releases them.
 */
#include "support/recording_analytics_client.h"

#include <stdexcept>

namespace vanguard {

// Joins the background checks only; held ones that were not released are dropped unanswered.
RecordingAnalyticsClient::~RecordingAnalyticsClient() {
  WaitForChecks();
}

void RecordingAnalyticsClient::CheckDependencies(
    std::function<void(bool available, std::string status)> done) {
  // A refusal throws here, before the check is counted, and `done` is then not called.
  Record("CheckDependencies", [this] { ++checkCount_; });
  switch (answer) {
    case Answer::Immediately:
      done(available, status);
      break;
    case Answer::OnBackgroundThread: {
      std::lock_guard lock(mutex_);
      // The answer is copied now, so a test may change `available` and `status` while the thread
      // runs.
      threads_.emplace_back([done = std::move(done), available = available, status = status] {
        done(available, status);
      });
      break;
    }
    case Answer::WhenTold: {
      std::lock_guard lock(mutex_);
      deferred_.push_back(std::move(done));
      break;
    }
  }
}

void RecordingAnalyticsClient::LogEvent(std::string_view name) {
  Record("LogEvent", [&] { events_.emplace_back(name); });
}

void RecordingAnalyticsClient::SetUserId(std::string_view id) {
  Record("SetUserId", [&] { userId_ = id; });
}

void RecordingAnalyticsClient::SetCrashUserId(std::string_view id) {
  Record("SetCrashUserId", [&] { crashUserId_ = id; });
}

void RecordingAnalyticsClient::SetCrashCustomKey(std::string_view key, std::string_view value) {
  Record("SetCrashCustomKey", [&] { crashKeys_.emplace_back(key, value); });
}

// `record` runs with the mutex held, so it must not call a method that locks it again.
void RecordingAnalyticsClient::Record(const char* call, const std::function<void()>& record) {
  std::lock_guard lock(mutex_);
  if (failingCalls.contains(call)) throw std::runtime_error(std::string(call) + " refused");
  record();
}

void RecordingAnalyticsClient::WaitForChecks() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(mutex_);
    // Joining happens without the lock, since a check's callback may itself log an event and need
    // it.
    running.swap(threads_);
  }
  for (std::thread& thread : running) thread.join();
}

void RecordingAnalyticsClient::FinishDeferredChecks() {
  std::vector<std::function<void(bool, std::string)>> held;
  {
    std::lock_guard lock(mutex_);
    held.swap(deferred_);
  }
  // One thread answers all held checks in the order they came, with `available` and `status` as
  // they are now, not as they were when asked.
  std::thread answering([&] {
    for (auto& done : held) done(available, status);
  });
  answering.join();
}

std::vector<std::string> RecordingAnalyticsClient::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::string RecordingAnalyticsClient::UserId() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

std::string RecordingAnalyticsClient::CrashUserId() const {
  std::lock_guard lock(mutex_);
  return crashUserId_;
}

std::vector<std::pair<std::string, std::string>> RecordingAnalyticsClient::CrashKeys() const {
  std::lock_guard lock(mutex_);
  return crashKeys_;
}

int RecordingAnalyticsClient::CheckCount() const {
  std::lock_guard lock(mutex_);
  return checkCount_;
}

}  // namespace vanguard
