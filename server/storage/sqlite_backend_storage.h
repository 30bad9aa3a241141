#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "server/storage/backend_storage.h"

namespace vanguard::backend {

// The backend's storage in one SQLite file, WAL journal and synchronous=FULL. Reads run on
// connections of their own, as many at once as there are callers (WAL lets them read beside
// the writer). Writes share the one writer connection: the ones that arrive together run in
// one transaction, each in a savepoint of its own so that one failing leaves the others
// done, and each call returns once that transaction has committed: one sync of the disk
// for many writes, and every answered write on disk.
//
// The file may also be opened by another process at the same time (the admin commands
// beside a running server); a write waits up to busy_timeout for its lock and then fails
// as StorageBusy, with every write that arrived while it waited. Throws StorageError when
// the file cannot be opened or was written by a newer schema.
//
// The file is watched: once it is deleted, or another file put in its place, no write
// commits (StorageUnavailable) and Fault() says so, since whatever were written would be
// lost with the old file's last descriptor.
class SqliteBackendStorage final : public BackendStorage {
 public:
  // What a missing file means. The game's own backend makes its file on first use; a server
  // opens only a database an operator created, so that a lost file never comes back as an
  // empty one in which every device is a stranger.
  enum class Open {
    kCreateIfMissing,
    kExisting,  // the file must exist and hold a backend database already
  };

  struct Options {
    std::chrono::milliseconds busy_timeout = std::chrono::seconds(1);
  };

  explicit SqliteBackendStorage(const std::filesystem::path& file,
                                Open open = Open::kCreateIfMissing);
  SqliteBackendStorage(const std::filesystem::path& file, Open open, Options options);
  ~SqliteBackendStorage() override;
  SqliteBackendStorage(const SqliteBackendStorage&) = delete;
  SqliteBackendStorage& operator=(const SqliteBackendStorage&) = delete;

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
