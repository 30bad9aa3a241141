#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "online/backend_client.h"
#include "server/core/backend_core.h"

namespace vanguard {

// The game's backend client over the backend's routes: requests run one after another,
// in the order they were made, on a worker thread (so neither the database nor the network
// ever stalls a frame), and their answers wait for Service() on the main loop. The login
// answer's session token is kept here and sent with every later request; the game never
// sees it. A rewarding request (coupon, mailbox item) carries an id of its own and is sent
// again with it, a few times, when its answer is lost or the backend was busy: the backend
// answers a repeat with the first outcome, so the game is credited exactly once.
//
// A derived class supplies Call and stops the worker first thing in its destructor, before
// whatever Call uses goes away.
class QueuedBackendClient : public BackendClient {
 public:
  ~QueuedBackendClient() override;
  QueuedBackendClient(const QueuedBackendClient&) = delete;
  QueuedBackendClient& operator=(const QueuedBackendClient&) = delete;

  void SetIdentity(std::string uuid) override;
  void SetNickname(std::string nickname) override;
  void SetLanguage(std::string language) override;

  void Access(Completion done) override;
  void RankingList(std::string table, int32_t count, Completion done) override;
  void PersonalRanking(std::string table, Completion done) override;
  void RankingRecord(std::string table, int64_t score, std::string data, Completion done) override;
  void Coupon(std::string code, Completion done) override;
  void MailboxList(Completion done) override;
  void MailboxItemUse(std::string uid, Completion done) override;
  void StorageSave(std::string key, std::string value, bool isPrivate, Completion done) override;
  void StorageLoad(std::string key, Completion done) override;
  void ServerTime(Completion done) override;
  void TransferCreate(std::string save, Completion done) override;
  void TransferRedeem(std::string code, Completion done) override;
  void TransferLook(std::string code, Completion done) override;

  void Service() override;

  // Whether a login has succeeded, so that requests carry a session.
  bool HasSession() const;
  // The session of the last successful login (empty before one), for the chat connection,
  // which must present the same session.
  std::string SessionToken() const;

 protected:
  QueuedBackendClient();

  // Runs on the worker thread; any failure is a reply, never an exception.
  virtual backend::BackendReply Call(std::string_view route, const nlohmann::json& body,
                                     std::string_view token) = 0;
  void StopWorker();

 private:
  struct Request {
    std::string route;
    nlohmann::json body;
    Completion done;
  };
  struct Answer {
    Completion done;
    std::string state;
    std::string message;
    std::string raw;
    nlohmann::json dictionary;
  };

  void Send(std::string route, nlohmann::json body, Completion done);
  void Work();
  Answer Perform(Request& request);

  std::string uuid_;
  std::string nickname_;
  std::string language_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> requests_;
  std::deque<Answer> answers_;
  std::string token_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vanguard
