#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace vanguard::backend {

class BackendStorage;

// `coupon add CODE ITEM COUNT [--uses N] [--expires T]`
struct CouponAddOptions {
  std::string code;
  std::string item;
  int64_t count = 0;
  std::optional<int64_t> uses;  // how many accounts may redeem it; unlimited when absent
  // Unix seconds, or a UTC date-time "2027-01-31T18:00:00Z" (the "Z" and the time optional).
  std::optional<std::string> expires;
};

// `mail send (--to OPENID | --all) MESSAGE ITEM COUNT --expires-in SECONDS`
struct MailSendOptions {
  std::optional<std::string> to;
  bool all = false;
  std::string message;
  std::string item;
  int64_t count = 0;
  int64_t expires_in = 0;
};

// `ranking top [--table CODE] [--count N]`: every table when none is named.
struct RankingTopOptions {
  std::optional<std::string> table;
  int64_t count = 30;
};

// The operator's commands over the backend's storage. Each reports on `out`, explains a
// refusal on `err`, and answers an exit status: 0 done, 1 refused by the data (a coupon
// that exists, an unknown account, a storage failure), 2 an argument out of bounds.
class BackendAdmin final {
 public:
  using Clock = std::function<int64_t()>;  // Unix seconds

  static constexpr int kDone = 0;
  static constexpr int kRefused = 1;
  static constexpr int kBadArgument = 2;

  BackendAdmin(BackendStorage& storage, std::ostream& out, std::ostream& err, Clock clock = {});

  int CouponAdd(const CouponAddOptions& options);
  int MailSend(const MailSendOptions& options);
  int RankingTop(const RankingTopOptions& options);
  // `ranking remove TABLE OPENID`: the account's record leaves that table.
  int RankingRemove(const std::string& table, const std::string& open_id);
  // `account ban OPENID` / `account unban OPENID`: a banned account still plays, but its
  // ranking records are hidden, its reports refused and the chat closed to it.
  int AccountBan(const std::string& open_id, bool banned);

 private:
  int Refuse(int status, const std::string& reason);

  BackendStorage& storage_;
  std::ostream& out_;
  std::ostream& err_;
  Clock clock_;
};

}  // namespace vanguard::backend
