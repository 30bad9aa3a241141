#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/core/backend_rules.h"
#include "server/storage/backend_storage.h"
#include "server/storage/chat_storage.h"

namespace vanguard::backend {

class ChatService;
class MetricsRegistry;

// One answer of the backend: an HTTP-like status (200 success, 4xx the caller's fault, 5xx
// ours) and a JSON object body; a failure's body is {"error": "<reason>"}.
struct BackendReply {
  int status = 200;
  nlohmann::json body = nlohmann::json::object();
  // Seconds the caller should wait before trying again (a 429 or a 503); 0: not said.
  int64_t retry_after = 0;
  bool ok() const { return status == 200; }
};

// The whole backend behind one call: the HTTP server and the game's embedded backend both
// hand every request here. Requests other than "/login" carry the session token that the
// login answered. Thread-safe: the server calls it from several threads.
//
// Routes (POST, JSON object bodies; every value in an answer that the game reads as a
// number is a text holding it, as the game's backend client expects):
//   /login            {"device_id", "nickname", "language"}
//                     -> {"token", "open_id", "postbox_count", "server_timestamp"}
//   /time             {} -> {"timestamp"}
//   /nickname         {"nickname"} -> {}
//   /ranking/record   {"table", "score" (integer), "data" (text)} -> {}
//                     (403 for a banned account; 400 for a party or a rise the game does not
//                     allow, see RankingRules; a lower score than the record changes nothing)
//   /ranking/list     {"table", "count" (integer)}
//                     -> {"list": [{"rank", "open_id", "nickname", "score", "data"}, ...]}
//   /ranking/mine     {"table"} -> {"ranking"}   (1 + players with a higher score; "-1" if none)
//   /coupon/use       {"code" [, "request_id"]} -> {"item_code", "item_count"}
//   /postbox/list     {} -> {"item": [{"uid", "message", "item_code", "item_count", "expire_sec"}]}
//   /postbox/use      {"uid" [, "request_id"]} -> {}
//   /storage/save     {"key", "value"} -> {}
//   /storage/load     {"key"} -> {"value"}
//   /transfer/create  {"save"} -> {"code", "expires_at"}   (429 past the hourly limit)
//   /transfer/redeem  {"code"} -> {"save"}   (404 unknown, 410 used or expired, 429 tried
//                     too often; a code is taken once, whichever account takes it)
//   /transfer/look    {"code"} -> {"save"}   (as /transfer/redeem, and metered with it, but
//                     the code stays untaken)
//
// Besides a request's own refusals: 429 when its client address has logged in or made
// accounts too often, 403 when a save would pass the account's storage quota, 503 when the
// storage cannot serve for now; the 429 and the 503 say when to try again (retry_after).
//
// The rewarding requests (/coupon/use, /postbox/use) take the client's id for the request
// (up to 64 characters): a retry with the same id, after an answer that never arrived, is
// answered with the first success again and grants nothing more; the same id with other
// arguments is a 409. A 503 did nothing (the database was held elsewhere for too long, or
// is gone), and the request may be sent again.
class BackendCore final {
 public:
  using Clock = std::function<int64_t()>;  // Unix seconds

  // The machine's wall clock, the core's clock unless it is given another.
  static int64_t SystemSeconds();

  // `chat` keeps the public channel's lines, made with rules.chat.Allowance(); without
  // one they are kept in this process, which suits a backend that is the only one.
  explicit BackendCore(std::unique_ptr<BackendStorage> storage, Clock clock = {},
                       BackendRules rules = {}, std::unique_ptr<ChatStorage> chat = nullptr);
  ~BackendCore();
  BackendCore(const BackendCore&) = delete;
  BackendCore& operator=(const BackendCore&) = delete;

  // `client` is the address the request came from, as the transport saw it ("127.0.0.1",
  // "2001:db8::7"); empty for a caller in the same process (the game's embedded backend),
  // which no per-address limit applies to.
  BackendReply Handle(std::string_view route, const nlohmann::json& body, std::string_view token,
                      std::string_view client = {});

  BackendStorage& storage();
  // The public chat channel; its members are checked against this core's sessions.
  ChatService& chat();
  // What this backend counts for its operator (requests, refusals, drops); anything that
  // serves this core counts into it.
  MetricsRegistry& metrics();

  // True for the routes Handle serves (the login included).
  static bool IsRoute(std::string_view route);

  // What keeps the storage from serving, asked of it now; none when it serves.
  std::optional<std::string> StorageProblem();

  // The account of a valid session token; none for a missing, unknown or expired one.
  // Throws StorageError when the storage fails.
  std::optional<Account> SessionAccount(std::string_view token);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vanguard::backend
