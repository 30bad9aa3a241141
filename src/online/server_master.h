#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "engine/singleton_component.h"
#include "engine/time_span.h"
#include "progress/server_time.h"

namespace vanguard {

// The game's front to the backend. Its clock holds the offset between the server's clock
// and the device's UTC clock, learned from the backend's answers, and is the server time
// that every daily rule and timer reads while it lives. The offset starts at zero and is
// never saved: until a login succeeds, server time is the device's UTC time.
class ServerMaster final : public SingletonComponent<ServerMaster>, public ServerTime {
 public:
  static constexpr std::string_view objectName = "ServerMaster";
  // How far a resume login may move the offset before we take the device clock to have
  // been tampered with while the game was in the background.
  static constexpr int64_t maximumRefreshDriftSeconds = 20;

  ServerMaster();
  ~ServerMaster() override;

  TimeSpan Offset() const override { return serverTimeSpan; }

  // Learns the offset from the server's Unix time. With `refresh` (a login after a
  // resume) an offset more than maximumRefreshDriftSeconds away from the stored one quits
  // the application and keeps the stored one. A moment outside the calendar's range
  // changes nothing. Answers whether the offset was taken.
  bool ApplyServerTimestamp(int64_t unixSeconds, bool refresh);
  // The same from the text the backend sends; text that is not a 64-bit integer changes
  // nothing.
  bool ApplyServerTimestamp(std::string_view unixSecondsText, bool refresh);

  // The answer to the server-time request: "timestamp" as Unix seconds text or, when that
  // does not parse, the integer fields "year", "month", "day", "hour", "minutes" and
  // "seconds" as a UTC date-time. A failed or unreadable answer changes nothing.
  void UpdateServerTime(bool success, const nlohmann::json& answer);

  // Server time minus device UTC time; zero until the backend has told us.
  TimeSpan serverTimeSpan;

 protected:
  void OnDestroy() override;

 private:
  bool ApplyServerTime(DateTime serverNow, bool refresh);
  void StopBeingTheClock();
};

}  // namespace vanguard
