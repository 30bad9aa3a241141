#include "online/analytics_master.h"

#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include "engine/analytics_client.h"
#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/platform.h"
#include "engine/sha256.h"

namespace vanguard {

// Shared with the dependency check's continuation, which may run on another thread after
// the master is gone: the continuation holds the lock while it works and does nothing once
// the master has retired.
struct AnalyticsMaster::Lifetime {
  std::mutex mutex;
  bool alive = true;
};

namespace {

struct Identity {
  std::string userId;
  std::string language;
};

// Each service is told on its own, so that one failing leaves the others identified.
void Attempt(std::string_view what, const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& failure) {
    Debug::LogError("analytics: cannot " + std::string(what) + ": " + failure.what());
  } catch (...) {
    Debug::LogError("analytics: cannot " + std::string(what));
  }
}

void SetIdentity(AnalyticsClient& client, const Identity& identity) {
  Attempt("set the crash report user id", [&] { client.SetCrashUserId(identity.userId); });
  Attempt("set the crash report language",
          [&] { client.SetCrashCustomKey("Language", identity.language); });
  Attempt("set the analytics user id", [&] { client.SetUserId(identity.userId); });
}

}  // namespace

AnalyticsMaster::AnalyticsMaster() : lifetime_(std::make_shared<Lifetime>()) {}

AnalyticsMaster::~AnalyticsMaster() {
  Retire();
}

void AnalyticsMaster::OnDestroy() {
  Retire();
  SingletonComponent::OnDestroy();
}

void AnalyticsMaster::Retire() {
  std::lock_guard lock(lifetime_->mutex);
  lifetime_->alive = false;
}

std::string AnalyticsMaster::AnalyticsUserId(std::string_view uniqueIdentifier) {
  // The prefix keeps this form apart from any other digest of the same identifier.
  return Sha256::Hex("vanguard.analytics.user:" + std::string(uniqueIdentifier));
}

void AnalyticsMaster::Initialize() {
  try {
    AnalyticsClient& client = Platform::Analytics();
    // The device is asked here, on the main loop, so the background task touches nothing
    // but the client and these copies.
    Device& device = Platform::GetDevice();
    Identity identity{AnalyticsUserId(device.UniqueIdentifier()), device.SystemLanguageName()};
    client.CheckDependencies([lifetime = lifetime_, &client, identity = std::move(identity)](
                                 bool available, const std::string& status) {
      std::lock_guard lock(lifetime->mutex);
      if (!lifetime->alive) return;
      if (!available) {
        Debug::LogError("analytics dependencies are not available: " + status);
        return;
      }
      SetIdentity(client, identity);
      Debug::Log("analytics ready");
    });
  } catch (const std::exception& failure) {
    Debug::LogError(std::string("analytics could not start: ") + failure.what());
  } catch (...) {
    Debug::LogError("analytics could not start");
  }
}

void AnalyticsMaster::InitializeSecondClient() {
  if (!Platform::HasSecondAnalytics()) return;
  Attempt("start the second analytics client", [this] {
    Platform::SecondAnalytics().CheckDependencies(
        [lifetime = lifetime_](bool available, const std::string& status) {
          std::lock_guard lock(lifetime->mutex);
          if (!lifetime->alive) return;
          if (available) {
            Debug::Log("second analytics client ready");
          } else {
            Debug::LogError("second analytics client is not available: " + status);
          }
        });
  });
}

}  // namespace vanguard
