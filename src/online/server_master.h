#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "battle/ranking_reporter.h"
#include "definitions/enums.h"
#include "engine/class_event.h"
#include "engine/date_time.h"
#include "engine/singleton_component.h"
#include "engine/subscription.h"
#include "engine/time_span.h"
#include "online/backend_client.h"
#include "online/post_info.h"
#include "online/ranking_info.h"
#include "progress/server_time.h"

namespace vanguard {

// The game's front to the backend: login, the ranking, coupons, the mailbox and cloud
// storage, each answering through an optional completion on the main loop (the client is
// serviced from this component's Update). Its clock holds the offset between the server's
// clock and the device's UTC clock, learned from the backend's answers, and is the server
// time that every daily rule and timer reads while it lives. The offset starts at zero and
// is never saved: until a login succeeds, server time is the device's UTC time.
class ServerMaster final : public SingletonComponent<ServerMaster>,
                           public ServerTime,
                           public RankingReporter {
 public:
  static constexpr std::string_view objectName = "ServerMaster";
  // Build setting: the code of the backend's ranking table.
  static constexpr std::string_view buildTotalRank = "vanguard-total-stage-ranking";
  static constexpr int32_t totalRankerCount = 30;
  // Scores from here on cannot be reached by honest play and are never uploaded.
  static constexpr int32_t maximumReportedScore = 699;

  using ClientFactory = std::function<std::unique_ptr<BackendClient>()>;

  // Raised after every re-login on resume, whatever its result.
  static inline ClassEvent<ServerMaster> FocusStageEvent;

  // The program decides which backend the game uses (in process or over the network);
  // Initialize() without a client takes one from here. Empty: no backend.
  static void SetClientFactory(ClientFactory factory);
  // How far a resume login may move the offset before we take the device clock to have
  // been tampered with while the game was in the background.
  static constexpr int64_t maximumRefreshDriftSeconds = 20;

  ServerMaster();
  ~ServerMaster() override;

  // Takes the client every request goes through and starts reporting the ranking to it.
  void Initialize(std::unique_ptr<BackendClient> client);
  // The same with the client of the registered factory, unless there is a client already;
  // logged and left offline without a factory or when its client cannot start.
  void Initialize();
  // The client, or null before Initialize.
  BackendClient* Client() const { return client_.get(); }

  // Login: sends uuid, nickname and the device's language, then the access request. On
  // success applies the answer (openid, PostCount, the server clock with `refresh`), sets
  // isInitialize and calls taskDone(true, ""); otherwise taskDone(false, the backend's
  // message).
  void AccessEvent(std::function<void(bool success, const std::string& message)> taskDone,
                   bool refresh = false);

  // Uploads the score with the current party, unless "banned" holds 1 or the score is
  // beyond maximumReportedScore, when it reports success at once without sending.
  void UpdateTotalRank(int32_t score, std::function<void(bool success)> taskDone = {}) override;

  // Refreshes rankers and myRank unless the last refresh is less than a minute old.
  void GetRankingData(std::function<void(bool success)> taskDone = {});
  void GetTotalRank(std::function<void(bool success)> taskDone);
  void GetMyTotalRank(std::function<void(bool success)> taskDone);

  // Redeems a code and credits its reward; a success without a positive count credits
  // nothing and reports false. A failed request reports (false, Gold, 1).
  void UseCoupon(std::string code,
                 std::function<void(bool success, CostType type, int32_t count)> taskDone);
  static RewardType GetRewardType(std::string_view rewardCode);

  // Refreshes the cached mailbox unless it already holds PostCount items.
  void PostboxItem(std::function<void(bool success)> taskDone = {});
  // Consumes the item at the backend and drops it from the cache; the caller pays it.
  void PostboxItemUse(const vanguard::PostInfo& info,
                      std::function<void(bool success)> taskDone = {});

  // Cloud storage; the answers are only logged.
  void Save(std::string key, std::string value);
  void Load(std::string key);

  // Uploads a whole save (as text) for another device under a new one-time code. Success
  // gives the code and when it expires (0 when the answer does not say); a failure gives
  // the answer's state ("429" too many codes, or a network failure).
  using TransferCreated = std::function<void(bool success, const std::string& code,
                                             DateTime expires, const std::string& state)>;
  void TransferCreate(std::string save, TransferCreated taskDone);
  // Takes the save a code carries, once. A failure gives the state: "404" unknown, "410"
  // used or expired, "429" too many tries, or a network failure.
  using TransferRedeemed =
      std::function<void(bool success, const std::string& save, const std::string& state)>;
  void TransferRedeem(std::string code, TransferRedeemed taskDone);
  // The same, the code left untaken.
  void TransferLook(std::string code, TransferRedeemed taskDone);

  // The separate server-time request; its answer goes to UpdateServerTime(success, answer).
  void UpdateServerTime();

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

  // From the application's pause and resume: a resume re-logs in, which after an earlier
  // successful login may quit the game by the clock check, then raises FocusStageEvent.
  void OnApplicationPause(bool paused);

  // Server time minus device UTC time; zero until the backend has told us.
  TimeSpan serverTimeSpan;

  std::string uuid;
  std::string nickname;
  std::string openid;
  bool isInitialize = false;
  std::vector<vanguard::PostInfo> PostInfo;
  int32_t PostCount = 0;
  // Of the login's PostCount, the items not collected since: what the mailbox's red dot shows.
  int32_t PostWaiting = 0;
  std::string totalRank{buildTotalRank};
  DateTime lastRankingCheckTime = DateTime::MinValue;
  std::vector<RankingInfo> rankers;
  int32_t myRank = -1;
  bool IsFocusState = true;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  bool ApplyServerTime(DateTime serverNow, bool refresh);
  void StopBeingTheClock();
  void StopReportingTheRanking();
  // The client of every request; answers a failure on the next frame when there is none,
  // so callers always hear back.
  BackendClient* RequireClient(const BackendClient::Completion& done);
  // The answer of a code redeemed or looked at, as its caller hears it.
  static BackendClient::Completion TransferAnswer(TransferRedeemed taskDone);

  std::unique_ptr<BackendClient> client_;
  Subscription pauseChanged_;
  // Completions of requests made without a client, run on the next Update.
  std::vector<std::function<void()>> offlineAnswers_;
};

}  // namespace vanguard
