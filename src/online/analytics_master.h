#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/singleton_component.h"

namespace vanguard {

// Starts analytics and crash reporting and tells them who the player is. No game rule
// depends on them: every failure here is logged and play goes on.
class AnalyticsMaster final : public SingletonComponent<AnalyticsMaster> {
 public:
  static constexpr std::string_view objectName = "AnalyticsMaster";

  AnalyticsMaster();
  // Waits for an identity being set by the dependency check; a check that finishes later
  // finds the master gone and does nothing.
  ~AnalyticsMaster() override;

  // Asks the analytics client to check its dependencies; once they are available, the
  // crash reporter's user id, its "Language" key and the analytics user id are set. The
  // check finishes on a background task.
  void Initialize();

  // Starts the second analytics client, when the platform has one; it receives nothing
  // else from the game. A client that cannot start is logged.
  void InitializeSecondClient();

  // The identity analytics see in place of the device's unique identifier. That
  // identifier is the player's login credential and must not leave the device anywhere
  // but in the login, so analytics get a one-way form of it, stable for the device.
  static std::string AnalyticsUserId(std::string_view uniqueIdentifier);

 protected:
  void OnDestroy() override;

 private:
  struct Lifetime;
  void Retire();

  std::shared_ptr<Lifetime> lifetime_;
};

}  // namespace vanguard
