#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vanguard {

// The backend service as the game talks to it. Every request is asynchronous: its
// completion receives the answer's state, a message, the raw text of the answer and its
// dictionary of response keys. Completions only ever run inside Service(), which the main
// loop calls once a frame, so the game's callbacks never run on another thread and never
// inside the call that made the request. A network failure arrives as an answer whose
// state is not successState, never as a hang or an exception.
class BackendClient {
 public:
  // An answer succeeded exactly when its state equals this.
  static constexpr std::string_view successState = "success";
  // The state of an answer that never reached the backend or came back unreadable.
  static constexpr std::string_view networkErrorState = "network_error";

  using Completion = std::function<void(const std::string& state, const std::string& message,
                                        const std::string& raw, const nlohmann::json& dictionary)>;

  virtual ~BackendClient() = default;

  // Carried by the next Access; the backend learns them at login.
  virtual void SetIdentity(std::string uuid) = 0;
  virtual void SetNickname(std::string nickname) = 0;
  virtual void SetLanguage(std::string language) = 0;

  // Login with the three settings above; a success keeps the session for every later call.
  virtual void Access(Completion done) = 0;
  virtual void RankingList(std::string table, int32_t count, Completion done) = 0;
  virtual void PersonalRanking(std::string table, Completion done) = 0;
  virtual void RankingRecord(std::string table, int64_t score, std::string data,
                             Completion done) = 0;
  virtual void Coupon(std::string code, Completion done) = 0;
  virtual void MailboxList(Completion done) = 0;
  virtual void MailboxItemUse(std::string uid, Completion done) = 0;
  virtual void StorageSave(std::string key, std::string value, bool isPrivate, Completion done) = 0;
  virtual void StorageLoad(std::string key, Completion done) = 0;
  virtual void ServerTime(Completion done) = 0;
  // A whole save for another device: "code" and "expires_at" (Unix seconds as text) answer
  // it. Redeeming a code answers "save" once; a used or expired code is a 410, an unknown
  // one a 404, too many codes made or tried a 429.
  virtual void TransferCreate(std::string save, Completion done) = 0;
  virtual void TransferRedeem(std::string code, Completion done) = 0;
  // The same answers, the code left untaken: what the player compares before confirming.
  virtual void TransferLook(std::string code, Completion done) = 0;

  // Delivers the answers that have arrived since the last call, in the order they arrived.
  // Requests made by those completions are answered by a later call.
  virtual void Service() = 0;

  static bool IsSuccess(std::string_view state) { return state == successState; }
};

}  // namespace vanguard
