/*
 * Keeps one process-wide set of pointers to services owned elsewhere. The setters store a pointer,
 * null included, and the getters pass it through Require, which throws when it is null. A service
 * therefore has to be registered before it is first asked for, and unregistered before it is
 * destroyed.
 */
#include "engine/platform.h"

#include <stdexcept>

namespace vanguard {
namespace {

struct Registry {
  PreferencesStore* preferences = nullptr;
  const DeviceClock* clock = nullptr;
  Device* device = nullptr;
  const Resources* content = nullptr;
  AnalyticsClient* analytics = nullptr;
  AnalyticsClient* secondAnalytics = nullptr;
};

// A function-local static is built on first use, so registering also works during the
// initialization of other statics.
Registry& Current() {
  static Registry registry;
  return registry;
}

// `name` only completes the message, as in "no save is registered".
template <class T>
T& Require(T* service, const char* name) {
  if (service == nullptr) throw std::logic_error(std::string("no ") + name + " is registered");
  return *service;
}

}  // namespace

PreferencesStore& Platform::Preferences() {
  return Require(Current().preferences, "save");
}
const DeviceClock& Platform::Clock() {
  return Require(Current().clock, "device clock");
}
Device& Platform::GetDevice() {
  return Require(Current().device, "device");
}
const Resources& Platform::Content() {
  return Require(Current().content, "content folder");
}
AnalyticsClient& Platform::Analytics() {
  return Require(Current().analytics, "analytics client");
}
AnalyticsClient& Platform::SecondAnalytics() {
  return Require(Current().secondAnalytics, "second analytics client");
}

void Platform::SetPreferences(PreferencesStore* store) {
  Current().preferences = store;
}
void Platform::SetClock(const DeviceClock* clock) {
  Current().clock = clock;
}
void Platform::SetDevice(Device* device) {
  Current().device = device;
}
void Platform::SetContent(const Resources* resources) {
  Current().content = resources;
}
void Platform::SetAnalytics(AnalyticsClient* client) {
  Current().analytics = client;
}
void Platform::SetSecondAnalytics(AnalyticsClient* client) {
  Current().secondAnalytics = client;
}

// Lets a caller test for the service first instead of catching the exception from Require.
bool Platform::HasPreferences() {
  return Current().preferences != nullptr;
}
bool Platform::HasAnalytics() {
  return Current().analytics != nullptr;
}
bool Platform::HasSecondAnalytics() {
  return Current().secondAnalytics != nullptr;
}

// A fresh Registry takes its nulls from the member initializers, so a field added there is reset
// as well. The services themselves are not deleted.
void Platform::Reset() {
  Current() = Registry{};
}

}  // namespace vanguard
