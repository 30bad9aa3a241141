#pragma once

#include <memory>
#include <string>

#include "server/storage/backend_storage.h"
#include "server/storage/pg_connection.h"

namespace vanguard::backend {

// The backend's storage in a PostgreSQL database shared by any number of server nodes.
// Each node keeps a pool of connections; every operation is one transaction (a single
// statement where one suffices), in READ COMMITTED, with the rows that decide it locked
// (the account for its rewards, quota and sessions, the coupon for its uses), and is run
// again when the server undoes it for a serialization failure or a deadlock. Every change
// is committed, and so durable, when its call returns.
//
// The own rank is answered from per-score counts kept by triggers, as in the SQLite engine;
// each count is spread over a few rows (one per group of server connections), so that
// players reporting the same score at once do not all queue for one row.
//
// A lost database answers StorageUnavailable at once and Fault() says why, until the pool
// finds the server again by itself. Nothing waits longer than the connect or statement
// timeout.
class PostgresBackendStorage final : public BackendStorage {
 public:
  enum class Open {
    kCreateIfMissing,  // create the schema when the database has none
    kExisting,         // the database must hold the backend's schema already
  };

  struct Options {
    PgConnection::Settings connection;
    size_t connections = 16;
  };

  // Throws StorageError when the database cannot be reached, holds no backend (kExisting)
  // or one of a newer schema.
  PostgresBackendStorage(Options options, Open open);
  ~PostgresBackendStorage() override;
  PostgresBackendStorage(const PostgresBackendStorage&) = delete;
  PostgresBackendStorage& operator=(const PostgresBackendStorage&) = delete;

  // Whether `db` names a PostgreSQL database (a postgresql:// or postgres:// URI).
  static bool IsUri(std::string_view db);

  Account LoginDevice(std::string_view device_key, std::string_view new_open_id,
                      std::string_view nickname, std::string_view language, int64_t now) override;
  std::optional<Account> FindAccount(std::string_view open_id) override;
  bool DeviceKnown(std::string_view device_key) override;
  void SetNickname(std::string_view open_id, std::string_view nickname) override;

  void AddSession(std::string_view token_key, std::string_view open_id, int64_t expires_at,
                  int64_t now, int64_t keep) override;
  std::optional<std::string> SessionAccount(std::string_view token_key, int64_t now) override;

  void RecordScore(std::string_view table, std::string_view open_id, int32_t score,
                   std::string_view data, int64_t now) override;
  std::optional<RankingStanding> StandingOf(std::string_view table,
                                            std::string_view open_id) override;
  bool RemoveScore(std::string_view table, std::string_view open_id) override;
  std::vector<RankingRecord> TopScores(std::string_view table, int32_t count) override;
  std::optional<int64_t> RankOf(std::string_view table, std::string_view open_id) override;
  std::vector<std::string> RankingTables() override;

  bool SetBanned(std::string_view open_id, bool banned, int64_t now) override;

  bool AddCoupon(const Coupon& coupon, int64_t now) override;
  CouponRedemption RedeemCoupon(std::string_view code, std::string_view open_id, int64_t now,
                                std::string_view request_id) override;

  std::optional<std::string> SendMail(std::string_view open_id, std::string_view message,
                                      std::string_view item_code, int32_t item_count,
                                      int64_t expires_at) override;
  int64_t SendMailToAll(std::string_view message, std::string_view item_code, int32_t item_count,
                        int64_t expires_at) override;
  std::vector<MailItem> ListMail(std::string_view open_id, int64_t now) override;
  int64_t CountMail(std::string_view open_id, int64_t now) override;
  MailUseOutcome UseMail(std::string_view open_id, std::string_view uid, int64_t now,
                         std::string_view request_id) override;

  SaveOutcome SaveValue(std::string_view open_id, std::string_view key, std::string_view value,
                        int64_t max_keys, int64_t max_bytes) override;
  std::optional<std::string> LoadValue(std::string_view open_id, std::string_view key) override;
  TransferCreateOutcome CreateTransfer(std::string_view code_key, std::string_view open_id,
                                       std::string_view save, int64_t now, int64_t expires_at,
                                       int64_t max_per_hour) override;
  TransferRedemption RedeemTransfer(std::string_view code_key, int64_t now,
                                    bool take = true) override;

  int64_t RaiseServedTime(int64_t moment) override;
  std::optional<std::string> Fault() override;

  void Check() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vanguard::backend
