#include "online/server_master.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/device_clock.h"
#include "engine/platform.h"

namespace vanguard {
namespace {

std::optional<int64_t> ParseInt64(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<int32_t> IntegerField(const nlohmann::json& answer, const char* key) {
  const auto found = answer.find(key);
  if (found == answer.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const uint64_t value = found->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(value);
  }
  const int64_t value = found->get<int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// The six fields of the server-time answer's second form, read as a UTC date-time.
std::optional<DateTime> DateFields(const nlohmann::json& answer) {
  const auto year = IntegerField(answer, "year");
  const auto month = IntegerField(answer, "month");
  const auto day = IntegerField(answer, "day");
  const auto hour = IntegerField(answer, "hour");
  const auto minutes = IntegerField(answer, "minutes");
  const auto seconds = IntegerField(answer, "seconds");
  if (!year || !month || !day || !hour || !minutes || !seconds) return std::nullopt;
  return DateTime::TryCreate(*year, *month, *day, *hour, *minutes, *seconds);
}

}  // namespace

ServerMaster::ServerMaster() {
  ServerTime::Register(this);
}

ServerMaster::~ServerMaster() {
  StopBeingTheClock();
}

void ServerMaster::OnDestroy() {
  StopBeingTheClock();
  SingletonComponent::OnDestroy();
}

void ServerMaster::StopBeingTheClock() {
  if (&ServerTime::Current() == this) ServerTime::Register(nullptr);
}

bool ServerMaster::ApplyServerTimestamp(int64_t unixSeconds, bool refresh) {
  DateTime serverNow;
  try {
    serverNow = DateTime::FromUnixSeconds(unixSeconds);
  } catch (const std::out_of_range&) {
    Debug::LogWarning("server timestamp " + std::to_string(unixSeconds) +
                      " is outside the calendar; the server clock is unchanged");
    return false;
  }
  return ApplyServerTime(serverNow, refresh);
}

bool ServerMaster::ApplyServerTimestamp(std::string_view unixSecondsText, bool refresh) {
  const std::optional<int64_t> seconds = ParseInt64(unixSecondsText);
  if (!seconds) {
    Debug::LogWarning("server timestamp \"" + std::string(unixSecondsText) +
                      "\" is not a whole number of seconds; the server clock is unchanged");
    return false;
  }
  return ApplyServerTimestamp(*seconds, refresh);
}

bool ServerMaster::ApplyServerTime(DateTime serverNow, bool refresh) {
  // Both moments lie in the calendar, so neither the span nor the drift can overflow.
  const TimeSpan span = serverNow - Platform::Clock().UtcNow();
  if (refresh) {
    const int64_t drift = std::llabs(span.Ticks() - serverTimeSpan.Ticks());
    if (drift > maximumRefreshDriftSeconds * TimeSpan::TicksPerSecond) {
      Debug::LogWarning("the server clock moved by " + TimeSpan(drift).ToString() +
                        " against the device's while in the background; quitting");
      Platform::GetDevice().Quit();
      return false;
    }
  }
  serverTimeSpan = span;
  return true;
}

void ServerMaster::UpdateServerTime(bool success, const nlohmann::json& answer) {
  if (!success) {
    Debug::LogWarning("the server time request failed; the server clock is unchanged");
    return;
  }
  if (!answer.is_object()) {
    Debug::LogWarning("the server time answer is not an object; the server clock is unchanged");
    return;
  }
  const auto timestamp = answer.find("timestamp");
  if (timestamp != answer.end() && timestamp->is_string()) {
    const std::optional<int64_t> seconds = ParseInt64(timestamp->get_ref<const std::string&>());
    if (seconds) {
      ApplyServerTimestamp(*seconds, false);
      return;
    }
  }
  const std::optional<DateTime> serverNow = DateFields(answer);
  if (!serverNow) {
    Debug::LogWarning("the server time answer holds neither a timestamp nor a valid date");
    return;
  }
  ApplyServerTime(*serverNow, false);
}

}  // namespace vanguard
