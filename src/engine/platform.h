#pragma once

namespace vanguard {

class AnalyticsClient;
class Device;
class DeviceClock;
class PreferencesStore;
class Resources;

// The process-wide services the game code reaches without owning them: the save, the
// device clock, the device, the authored content and the analytics client. The program
// (or a test world) owns each one and registers it here for as long as it lives; asking
// for one that is not registered is a programming error and throws std::logic_error.
class Platform final {
 public:
  static PreferencesStore& Preferences();
  static const DeviceClock& Clock();
  static Device& GetDevice();
  static const Resources& Content();
  static AnalyticsClient& Analytics();
  // A second analytics service that is only started at launch and told nothing else.
  static AnalyticsClient& SecondAnalytics();

  static void SetPreferences(PreferencesStore* store);
  static void SetClock(const DeviceClock* clock);
  static void SetDevice(Device* device);
  static void SetContent(const Resources* resources);
  static void SetAnalytics(AnalyticsClient* client);
  static void SetSecondAnalytics(AnalyticsClient* client);

  static bool HasPreferences();
  static bool HasAnalytics();
  static bool HasSecondAnalytics();

  // Forgets every registration (test worlds start from nothing).
  static void Reset();
};

}  // namespace vanguard
