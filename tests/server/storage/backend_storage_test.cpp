#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "server/storage/postgres_backend_storage.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/postgres_test_database.h"

namespace vanguard::backend {
namespace {

namespace fs = std::filesystem;

enum class Engine { kSqlite, kPostgres };

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kSqlite ? "Sqlite" : "Postgres";
}

PostgresBackendStorage::Options PostgresOptions(const std::string& uri) {
  PostgresBackendStorage::Options options;
  options.connection.uri = uri;
  options.connections = 8;
  return options;
}

// Every case runs over each engine: a file of its own for SQLite, a schema of its own in the
// test cluster for PostgreSQL. Open() opens the same database again, as a restarted server
// or another node beside this one would.
class BackendStorageTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ =
        fs::temp_directory_path() / ("vanguard-storage-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ / "backend.sqlite";
    if (GetParam() == Engine::kPostgres) {
      database_ = std::make_unique<PostgresTestDatabase>();
      if (!database_->available()) GTEST_SKIP() << database_->why_not();
    }
    storage_ = Open();
  }
  void TearDown() override {
    storage_.reset();
    fs::remove_all(folder_);
  }

  std::unique_ptr<BackendStorage> Open() {
    if (GetParam() == Engine::kSqlite) return std::make_unique<SqliteBackendStorage>(file_);
    return std::make_unique<PostgresBackendStorage>(PostgresOptions(database_->uri()),
                                                    PostgresBackendStorage::Open::kCreateIfMissing);
  }

  std::string NewAccount(const std::string& device, const std::string& nickname = "Player") {
    return storage_->LoginDevice(device, "id-" + device, nickname, "English", 100).open_id;
  }

  fs::path folder_;
  fs::path file_;
  std::unique_ptr<PostgresTestDatabase> database_;
  std::unique_ptr<BackendStorage> storage_;
};

INSTANTIATE_TEST_SUITE_P(Engines, BackendStorageTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres), EngineName);

// What only one engine has: an older SQLite file, a file that is no database; a database
// server that goes away, a lock held elsewhere.
class BackendSqliteStorageTest : public BackendStorageTest {};
INSTANTIATE_TEST_SUITE_P(Engine, BackendSqliteStorageTest, ::testing::Values(Engine::kSqlite),
                         EngineName);
class BackendPostgresStorageTest : public BackendStorageTest {};
INSTANTIATE_TEST_SUITE_P(Engine, BackendPostgresStorageTest, ::testing::Values(Engine::kPostgres),
                         EngineName);

TEST_P(BackendStorageTest, EverythingSurvivesReopeningTheFile) {
  const std::string ana = NewAccount("device-a", "Ana");
  const std::string ben = NewAccount("device-b", "Ben");
  storage_->AddSession("token-a", ana, 5000, 100, 10);
  storage_->RecordScore("stage", ana, 42, R"({"partyMembers":[]})", 100);
  storage_->RecordScore("stage", ben, 50, "", 100);
  ASSERT_TRUE(storage_->AddCoupon({"WELCOME", "gem", 30, 2, 9000}, 100));
  ASSERT_EQ(storage_->RedeemCoupon("WELCOME", ana, 200, {}).outcome, CouponOutcome::kRedeemed);
  const auto used_uid = storage_->SendMail(ana, "first", "gold", 10, 9000);
  const auto kept_uid = storage_->SendMail(ana, "second", "gem", 5, 9000);
  ASSERT_TRUE(used_uid && kept_uid);
  ASSERT_EQ(storage_->UseMail(ana, *used_uid, 300, {}), MailUseOutcome::kUsed);
  ASSERT_EQ(storage_->SaveValue(ana, "slot", "saved text", 10, 1000), SaveOutcome::kSaved);

  storage_ = Open();

  EXPECT_EQ(storage_->LoginDevice("device-a", "another-id", "Ana", "Korean", 400).open_id, ana);
  EXPECT_EQ(storage_->FindAccount(ana)->language, "Korean");
  EXPECT_EQ(storage_->SessionAccount("token-a", 400), ana);
  EXPECT_EQ(storage_->RankOf("stage", ana), 2);
  const auto top = storage_->TopScores("stage", 10);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].nickname, "Ben");
  EXPECT_EQ(top[1].data, R"({"partyMembers":[]})");
  EXPECT_EQ(storage_->RedeemCoupon("WELCOME", ana, 500, {}).outcome, CouponOutcome::kAlreadyUsed);
  EXPECT_EQ(storage_->RedeemCoupon("WELCOME", ben, 500, {}).outcome, CouponOutcome::kRedeemed);
  const auto mail = storage_->ListMail(ana, 500);
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_EQ(mail[0].uid, *kept_uid);
  EXPECT_EQ(storage_->UseMail(ana, *used_uid, 500, {}), MailUseOutcome::kAlreadyUsed);
  EXPECT_EQ(storage_->LoadValue(ana, "slot"), "saved text");
}

// Text that would change a statement if it were pasted into SQL, plus text that tends to
// be mangled by careless handling (quotes, LIKE wildcards, a NUL byte, Hangul).
// A transfer is taken once, before it lapses; an account makes a few an hour, and the
// codes it can no longer use make room for new ones; all of it survives reopening.
TEST_P(BackendStorageTest, ATransferIsTakenOnceBeforeItLapsesAndAFewAreMadeAnHour) {
  using Outcome = TransferRedemption::Outcome;
  const std::string ana = NewAccount("device-a");
  ASSERT_EQ(storage_->CreateTransfer("key-1", ana, "save one", 100, 200, 2),
            TransferCreateOutcome::kCreated);
  ASSERT_EQ(storage_->CreateTransfer("key-2", ana, "save two", 110, 200, 2),
            TransferCreateOutcome::kCreated);
  EXPECT_EQ(storage_->CreateTransfer("key-3", ana, "save three", 120, 200, 2),
            TransferCreateOutcome::kTooMany);
  storage_ = Open();
  EXPECT_EQ(storage_->RedeemTransfer("key-1", 140, false).save, "save one");
  EXPECT_EQ(storage_->RedeemTransfer("key-2", 200, false).outcome, Outcome::kExpired);
  const TransferRedemption taken = storage_->RedeemTransfer("key-1", 150);
  EXPECT_EQ(taken.outcome, Outcome::kRedeemed);
  EXPECT_EQ(taken.save, "save one");
  EXPECT_EQ(storage_->RedeemTransfer("key-1", 151).outcome, Outcome::kUsed);
  EXPECT_EQ(storage_->RedeemTransfer("key-1", 151, false).outcome, Outcome::kUsed);
  EXPECT_EQ(storage_->RedeemTransfer("key-2", 200).outcome, Outcome::kExpired);
  EXPECT_EQ(storage_->RedeemTransfer("key-3", 150).outcome, Outcome::kUnknown);
  EXPECT_EQ(storage_->CreateTransfer("key-4", ana, "later", 100 + 3601, 9000, 2),
            TransferCreateOutcome::kCreated);
  EXPECT_EQ(storage_->RedeemTransfer("key-1", 3800).outcome, Outcome::kUnknown);
  EXPECT_EQ(storage_->RedeemTransfer("key-4", 3800).save, "later");
}

// A database made before transfer codes gains their table at the next start, its
// accounts kept.
TEST_P(BackendPostgresStorageTest, ADatabaseOfTheFirstSchemaGainsTransferCodes) {
  const std::string ana = NewAccount("device-a");
  storage_.reset();
  database_->Query("DROP TABLE transfer_codes; UPDATE vanguard_schema SET version = 1");
  storage_ = Open();
  EXPECT_EQ(storage_->CreateTransfer("key", ana, "save", 100, 200, 5),
            TransferCreateOutcome::kCreated);
  EXPECT_EQ(storage_->RedeemTransfer("key", 150).save, "save");
  EXPECT_EQ(database_->Query("SELECT max(version) FROM vanguard_schema"), "2");
}

TEST_P(BackendStorageTest, TextWithSqlMetacharactersIsStoredVerbatim) {
  const std::string texts[] = {
      "'; DROP TABLE accounts; --",
      "Robert'); DELETE FROM coupons WHERE ('1'='1",
      "\" OR 1=1 --",
      "50% off_now\\",
      std::string("nul\0inside", 10),
      "용사의 길",
  };
  const std::string keeper = NewAccount("keeper", "Keeper");
  ASSERT_TRUE(storage_->AddCoupon({"KEEP", "gold", 1, std::nullopt, std::nullopt}, 0));
  int index = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(index);
    const std::string device = text + std::to_string(index++);
    const Account account = storage_->LoginDevice(device, text + "#id", text, text, 0);
    EXPECT_EQ(account.open_id, text + "#id");
    EXPECT_EQ(storage_->FindAccount(account.open_id)->nickname, text);
    EXPECT_EQ(storage_->FindAccount(account.open_id)->language, text);
    EXPECT_EQ(storage_->LoginDevice(device, "other", "x", "y", 0).open_id, account.open_id);

    storage_->RecordScore(text, account.open_id, 7, text, 0);
    const auto top = storage_->TopScores(text, 5);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].data, text);
    EXPECT_EQ(storage_->RankOf(text, account.open_id), 1);

    ASSERT_TRUE(storage_->AddCoupon({text, text, 3, std::nullopt, std::nullopt}, 0));
    const auto redemption = storage_->RedeemCoupon(text, account.open_id, 0, {});
    EXPECT_EQ(redemption.outcome, CouponOutcome::kRedeemed);
    EXPECT_EQ(redemption.item_code, text);

    ASSERT_TRUE(storage_->SendMail(account.open_id, text, text, 1, 100));
    const auto mail = storage_->ListMail(account.open_id, 0);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].message, text);
    EXPECT_EQ(mail[0].item_code, text);

    ASSERT_EQ(storage_->SaveValue(account.open_id, text, text, 10, 1 << 20), SaveOutcome::kSaved);
    EXPECT_EQ(storage_->LoadValue(account.open_id, text), text);
  }
  EXPECT_EQ(storage_->FindAccount(keeper)->nickname, "Keeper");
  EXPECT_EQ(storage_->RedeemCoupon("KEEP", keeper, 0, {}).outcome, CouponOutcome::kRedeemed);
  EXPECT_EQ(storage_->RedeemCoupon("keep", keeper, 0, {}).outcome, CouponOutcome::kUnknown);
}

// The per-score counts behind the own rank are kept apart from the records; every way a
// report goes (new, higher, lower and so kept, unchanged, another table) must leave them
// agreeing with a plain count over the best scores.
TEST_P(BackendStorageTest, OwnRankAgreesWithCountingHigherScores) {
  std::mt19937 random(7);
  std::vector<std::string> players;
  for (int i = 0; i < 60; ++i) players.push_back(NewAccount("device-" + std::to_string(i)));
  std::map<std::string, std::map<std::string, int>> scores;  // table -> player -> score
  for (int round = 0; round < 400; ++round) {
    const std::string table = round % 3 == 0 ? "weekly" : "total";
    const std::string& player = players[random() % players.size()];
    const int score = static_cast<int>(random() % 25);
    storage_->RecordScore(table, player, score, "", round);
    int& best = scores[table].try_emplace(player, score).first->second;
    best = std::max(best, score);
  }
  // Banned players are counted by no one, themselves included, until the ban is lifted.
  std::set<std::string> banned;
  for (size_t i = 0; i < players.size(); i += 7) {
    ASSERT_TRUE(storage_->SetBanned(players[i], true, 500));
    banned.insert(players[i]);
  }
  ASSERT_TRUE(storage_->SetBanned(players[1], true, 500));
  ASSERT_TRUE(storage_->SetBanned(players[1], false, 501));
  EXPECT_FALSE(storage_->SetBanned("nobody", true, 500));
  for (const auto& [table, by_player] : scores) {
    for (const std::string& player : players) {
      SCOPED_TRACE(table + " " + player);
      const auto found = by_player.find(player);
      if (found == by_player.end() || banned.count(player) != 0) {
        EXPECT_EQ(storage_->RankOf(table, player), std::nullopt);
        continue;
      }
      const auto higher = std::count_if(by_player.begin(), by_player.end(), [&](const auto& entry) {
        return entry.second > found->second && banned.count(entry.first) == 0;
      });
      EXPECT_EQ(storage_->RankOf(table, player), 1 + higher);
    }
    const std::vector<RankingRecord> top = storage_->TopScores(table, 100);
    EXPECT_EQ(top.size(), static_cast<size_t>(std::count_if(
                              by_player.begin(), by_player.end(),
                              [&](const auto& entry) { return banned.count(entry.first) == 0; })));
    for (const RankingRecord& record : top) EXPECT_EQ(banned.count(record.open_id), 0u);
  }
  EXPECT_EQ(storage_->RankingTables(), (std::vector<std::string>{"total", "weekly"}));
}

TEST_P(BackendStorageTest, TopScoresOrderTiesByWhoReachedTheScoreFirst) {
  const std::string early = NewAccount("early");
  const std::string late = NewAccount("late");
  const std::string best = NewAccount("best");
  storage_->RecordScore("total", early, 10, "", 1);
  storage_->RecordScore("total", late, 10, "", 2);
  storage_->RecordScore("total", best, 12, "", 3);
  // Reporting the same score again later keeps the early player ahead.
  storage_->RecordScore("total", early, 10, "again", 4);
  auto top = storage_->TopScores("total", 10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].open_id, best);
  EXPECT_EQ(top[1].open_id, early);
  EXPECT_EQ(top[1].data, "again");
  EXPECT_EQ(top[2].open_id, late);
  EXPECT_EQ(top[0].rank, 1);
  EXPECT_EQ(top[1].rank, 2);
  EXPECT_EQ(top[2].rank, 2);
  EXPECT_EQ(storage_->TopScores("total", 2).size(), 2u);
  EXPECT_TRUE(storage_->TopScores("other", 10).empty());
}

TEST_P(BackendStorageTest, CouponRedeemsOncePerAccountWithinItsLimitAndExpiry) {
  const std::string a = NewAccount("a");
  const std::string b = NewAccount("b");
  const std::string c = NewAccount("c");
  ASSERT_TRUE(storage_->AddCoupon({"TWO", "gem", 5, 2, std::nullopt}, 0));
  EXPECT_FALSE(storage_->AddCoupon({"TWO", "gold", 999, std::nullopt, std::nullopt}, 0));
  ASSERT_TRUE(storage_->AddCoupon({"SOON", "gold", 1, std::nullopt, 1000}, 0));

  const auto first = storage_->RedeemCoupon("TWO", a, 10, {});
  EXPECT_EQ(first.outcome, CouponOutcome::kRedeemed);
  EXPECT_EQ(first.item_code, "gem");  // the second AddCoupon changed nothing
  EXPECT_EQ(first.item_count, 5);
  EXPECT_EQ(storage_->RedeemCoupon("TWO", a, 11, {}).outcome, CouponOutcome::kAlreadyUsed);
  EXPECT_EQ(storage_->RedeemCoupon("TWO", b, 12, {}).outcome, CouponOutcome::kRedeemed);
  EXPECT_EQ(storage_->RedeemCoupon("TWO", c, 13, {}).outcome, CouponOutcome::kUsedUp);

  EXPECT_EQ(storage_->RedeemCoupon("SOON", a, 999, {}).outcome, CouponOutcome::kRedeemed);
  EXPECT_EQ(storage_->RedeemCoupon("SOON", b, 1000, {}).outcome, CouponOutcome::kExpired);
  EXPECT_EQ(storage_->RedeemCoupon("NONE", a, 0, {}).outcome, CouponOutcome::kUnknown);
}

TEST_P(BackendStorageTest, MailIsListedUntilUsedOrExpiredAndUsedOnlyByItsOwner) {
  const std::string a = NewAccount("a");
  const std::string b = NewAccount("b");
  const auto short_lived = storage_->SendMail(a, "short", "gold", 1, 50);
  const auto long_lived = storage_->SendMail(a, "long", "gem", 2, 500);
  ASSERT_TRUE(short_lived && long_lived);
  EXPECT_EQ(storage_->SendMail("nobody", "lost", "gold", 1, 500), std::nullopt);
  EXPECT_EQ(storage_->SendMailToAll("everyone", "pcoupon", 3, 500), 2);

  EXPECT_EQ(storage_->CountMail(a, 49), 3);
  EXPECT_EQ(storage_->CountMail(a, 50), 2);
  const auto listed = storage_->ListMail(a, 50);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].message, "long");
  EXPECT_EQ(listed[0].expires_at, 500);
  EXPECT_EQ(listed[1].message, "everyone");

  EXPECT_EQ(storage_->UseMail(a, *short_lived, 50, {}), MailUseOutcome::kExpired);
  EXPECT_EQ(storage_->UseMail(b, *long_lived, 60, {}), MailUseOutcome::kUnknown);
  EXPECT_EQ(storage_->UseMail(a, "not-a-number", 60, {}), MailUseOutcome::kUnknown);
  EXPECT_EQ(storage_->UseMail(a, *long_lived + " ", 60, {}), MailUseOutcome::kUnknown);
  EXPECT_EQ(storage_->UseMail(a, *long_lived, 60, {}), MailUseOutcome::kUsed);
  EXPECT_EQ(storage_->UseMail(a, *long_lived, 61, {}), MailUseOutcome::kAlreadyUsed);
  EXPECT_EQ(storage_->CountMail(a, 61), 1);
  EXPECT_EQ(storage_->CountMail(b, 61), 1);
}

TEST_P(BackendStorageTest, ANewDeviceNeverTakesOverAnotherAccount) {
  const std::string a = NewAccount("a", "Ana");
  EXPECT_THROW(storage_->LoginDevice("b", a, "Intruder", "English", 0), StorageError);
  EXPECT_EQ(storage_->FindAccount(a)->nickname, "Ana");
  EXPECT_EQ(storage_->LoginDevice("a", "unused", "Ana", "English", 0).open_id, a);
  EXPECT_EQ(storage_->LoginDevice("b", "id-b", "Ben", "English", 0).open_id, "id-b");
}

TEST_P(BackendStorageTest, SessionsEndAtTheirExpiry) {
  const std::string a = NewAccount("a");
  storage_->AddSession("old", a, 100, 0, 10);
  storage_->AddSession("other", a, 400, 0, 10);
  EXPECT_EQ(storage_->SessionAccount("old", 99), a);
  EXPECT_EQ(storage_->SessionAccount("old", 100), std::nullopt);
  storage_->AddSession("new", a, 300, 150, 10);
  EXPECT_EQ(storage_->SessionAccount("new", 299), a);
  EXPECT_EQ(storage_->SessionAccount("other", 299), a);         // a new login ends no live session
  EXPECT_EQ(storage_->SessionAccount("old", 0), std::nullopt);  // expired ones are dropped
  EXPECT_EQ(storage_->SessionAccount("unknown", 0), std::nullopt);
}

TEST_P(BackendStorageTest, AnAccountKeepsItsNewestSessions) {
  const std::string a = NewAccount("a");
  const std::string b = NewAccount("b");
  storage_->AddSession("b-1", b, 1000, 0, 2);
  for (int i = 1; i <= 4; ++i) storage_->AddSession("a-" + std::to_string(i), a, 1000, 0, 2);
  for (const auto& [token, open_id] :
       std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"a-1", std::nullopt}, {"a-2", std::nullopt}, {"a-3", a}, {"a-4", a}, {"b-1", b}}) {
    EXPECT_EQ(storage_->SessionAccount(token, 10), open_id) << token;
  }
}

// A database of the first schema kept values without metering them; opening it meters
// what it holds, so its quotas hold from the first save.
TEST_P(BackendSqliteStorageTest, ValuesOfAnOlderDatabaseAreMeteredOnOpening) {
  const std::string ana = NewAccount("device-a");
  ASSERT_EQ(storage_->SaveValue(ana, "k1", std::string(40, 'v'), 10, 1000), SaveOutcome::kSaved);
  ASSERT_EQ(storage_->SaveValue(ana, "k2", std::string(40, 'v'), 10, 1000), SaveOutcome::kSaved);
  storage_.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP TRIGGER value_usage_on_insert; DROP TRIGGER value_usage_on_update; "
                         "DROP TRIGGER value_usage_on_delete; DROP TABLE value_usage; "
                         "PRAGMA user_version=1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  storage_ = std::make_unique<SqliteBackendStorage>(file_, SqliteBackendStorage::Open::kExisting);
  EXPECT_EQ(storage_->SaveValue(ana, "k3", "v", 2, 1000), SaveOutcome::kTooManyKeys);
  EXPECT_EQ(storage_->SaveValue(ana, "k3", std::string(10, 'v'), 3, 95),
            SaveOutcome::kTooManyBytes);  // 84 + 12
  EXPECT_EQ(storage_->SaveValue(ana, "k3", std::string(10, 'v'), 3, 96), SaveOutcome::kSaved);
  EXPECT_EQ(storage_->LoadValue(ana, "k3"), std::string(10, 'v'));
}

TEST_P(BackendStorageTest, TheServedTimeOnlyRisesAndOutlivesTheFile) {
  EXPECT_EQ(storage_->RaiseServedTime(1'700'000'000), 1'700'000'000);
  EXPECT_EQ(storage_->RaiseServedTime(1'700'000'050), 1'700'000'050);
  EXPECT_EQ(storage_->RaiseServedTime(1'699'913'600), 1'700'000'050);  // a day back: kept
  storage_ = Open();
  EXPECT_EQ(storage_->RaiseServedTime(0), 1'700'000'050);
  EXPECT_EQ(storage_->RaiseServedTime(1'700'000'051), 1'700'000'051);
}

// Many threads through one storage, and a second connection to the same file as the
// admin commands have beside a running server: a limited coupon is never over-redeemed.
TEST_P(BackendStorageTest, ConcurrentRedemptionsNeverExceedTheLimit) {
  std::vector<std::string> players;
  for (int i = 0; i < 40; ++i) players.push_back(NewAccount("device-" + std::to_string(i)));
  const std::unique_ptr<BackendStorage> second = Open();
  ASSERT_TRUE(second->AddCoupon({"RUSH", "gem", 1, 15, std::nullopt}, 0));
  std::atomic<int> redeemed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      BackendStorage& storage = t % 2 == 0 ? *storage_ : *second;
      for (int i = t; i < 40; i += 4) {
        if (storage.RedeemCoupon("RUSH", players[i], 0, {}).outcome == CouponOutcome::kRedeemed) {
          ++redeemed;
        }
        storage.RecordScore("total", players[i], i, "", 0);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(redeemed.load(), 15);
  EXPECT_EQ(storage_->RankOf("total", players[39]), 1);
  EXPECT_EQ(second->RankOf("total", players[0]), 40);
}

// Writes made at once share commits: one that fails is undone alone, and every one that
// was answered is in the file.
TEST_P(BackendStorageTest, AWriteFailingAmongOthersMadeAtOnceUndoesOnlyItself) {
  const std::string taken = NewAccount("taken", "Owner");
  std::vector<std::string> players;
  for (int i = 0; i < 32; ++i) players.push_back(NewAccount("p" + std::to_string(i)));
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 32; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        storage_->RecordScore("total", players[t], t * 20 + round, "", round);
        if (t % 8 != 0) continue;
        // A new device claiming an existing account's id fails beside the records.
        try {
          storage_->LoginDevice("intruder-" + std::to_string(t) + "-" + std::to_string(round),
                                taken, "Intruder", "English", 0);
        } catch (const StorageError&) {
          ++refused;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(refused.load(), 4 * 20);

  storage_ = Open();
  const std::vector<RankingRecord> top = storage_->TopScores("total", 100);
  ASSERT_EQ(top.size(), 32u);
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].score, static_cast<int32_t>((31 - i) * 20 + 19)) << i;
  }
  EXPECT_EQ(storage_->FindAccount(taken)->nickname, "Owner");
  EXPECT_FALSE(storage_->DeviceKnown("intruder-0-0"));
}

TEST_P(BackendSqliteStorageTest, RefusesFilesItCannotUse) {
  const fs::path junk = folder_ / "junk.sqlite";
  std::ofstream(junk) << "this is not a database, just some text that is long enough to read";
  EXPECT_THROW(SqliteBackendStorage{junk}, StorageError);

  const fs::path newer = folder_ / "newer.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  try {
    SqliteBackendStorage storage(newer);
    ADD_FAILURE() << "a database of a newer schema was opened";
  } catch (const StorageError& error) {
    EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
  }

  EXPECT_THROW(SqliteBackendStorage{folder_ / "missing-folder" / "backend.sqlite"}, StorageError);
}

// Several nodes over one database, each with storage of its own, every request racing the
// others: a limited coupon goes exactly as far as its limit and once per account, whichever
// nodes the tries come through.
TEST_P(BackendStorageTest, ACouponRacedThroughSeveralNodesRedeemsExactlyItsUses) {
  std::vector<std::unique_ptr<BackendStorage>> nodes;
  for (int i = 0; i < 3; ++i) nodes.push_back(Open());
  std::vector<std::string> players;
  for (int i = 0; i < 30; ++i) players.push_back(NewAccount("racer-" + std::to_string(i)));
  ASSERT_TRUE(storage_->AddCoupon({"RACE", "gem", 3, 12, std::nullopt}, 0));
  std::map<std::string, int> redeemed_by;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&, t] {
      // Every player tries twice, through two different nodes.
      for (int i = t % 6; i < 30; i += 6) {
        BackendStorage& node = *nodes[(t + i) % 3];
        const CouponRedemption got = node.RedeemCoupon("RACE", players[i], 1, {});
        if (got.outcome == CouponOutcome::kRedeemed) {
          EXPECT_EQ(got.item_count, 3);
          const std::lock_guard lock(mutex);
          ++redeemed_by[players[i]];
        } else {
          EXPECT_TRUE(got.outcome == CouponOutcome::kUsedUp ||
                      got.outcome == CouponOutcome::kAlreadyUsed);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  int total = 0;
  for (const auto& [player, times] : redeemed_by) {
    EXPECT_EQ(times, 1) << player;
    total += times;
  }
  EXPECT_EQ(total, 12);
}

// One mail item raced through several nodes is used once; a request id raced with itself
// (a retry that overtook its original, on another node) is answered the same success each
// time while the item is used once; and a request id holds across nodes.
TEST_P(BackendStorageTest, RewardsRacedThroughSeveralNodesAreGrantedOnce) {
  std::vector<std::unique_ptr<BackendStorage>> nodes;
  for (int i = 0; i < 3; ++i) nodes.push_back(Open());
  const std::string ana = NewAccount("ana");
  const auto plain = storage_->SendMail(ana, "plain", "gold", 10, 9000);
  const auto retried = storage_->SendMail(ana, "retried", "gem", 2, 9000);
  ASSERT_TRUE(plain && retried);
  std::atomic<int> plain_used{0};
  std::atomic<int> retried_used{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 9; ++t) {
    threads.emplace_back([&, t] {
      BackendStorage& node = *nodes[t % 3];
      if (node.UseMail(ana, *plain, 10, "plain-" + std::to_string(t)) == MailUseOutcome::kUsed) {
        ++plain_used;
      }
      if (node.UseMail(ana, *retried, 10, "one-request") == MailUseOutcome::kUsed) {
        ++retried_used;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(plain_used.load(), 1);
  EXPECT_EQ(retried_used.load(), 9);
  EXPECT_EQ(storage_->CountMail(ana, 10), 0);
  // The request id is spent on that item, wherever it is asked next.
  const auto other = storage_->SendMail(ana, "other", "gold", 1, 9000);
  EXPECT_EQ(nodes[1]->UseMail(ana, *other, 11, "one-request"), MailUseOutcome::kRequestReused);
  EXPECT_EQ(nodes[2]->UseMail(ana, *other, 11, "fresh"), MailUseOutcome::kUsed);

  ASSERT_TRUE(storage_->AddCoupon({"ONCE", "gem", 7, 1, std::nullopt}, 0));
  const std::string ben = NewAccount("ben");
  const CouponRedemption first = nodes[0]->RedeemCoupon("ONCE", ben, 20, "coupon-request");
  const CouponRedemption again = nodes[2]->RedeemCoupon("ONCE", ben, 21, "coupon-request");
  EXPECT_EQ(first.outcome, CouponOutcome::kRedeemed);
  EXPECT_EQ(again.outcome, CouponOutcome::kRedeemed);
  EXPECT_EQ(again.item_count, 7);
  // Counted once: the one use left for someone else is gone to Ben alone.
  EXPECT_EQ(nodes[1]->RedeemCoupon("ONCE", ana, 22, {}).outcome, CouponOutcome::kUsedUp);
}

// Reports through several nodes at once (so through many connections, whose counts go to
// different rows): the own ranks read afterwards agree with the top list.
TEST_P(BackendStorageTest, OwnRanksAfterReportsThroughSeveralNodesAgreeWithTheTopList) {
  std::vector<std::unique_ptr<BackendStorage>> nodes;
  for (int i = 0; i < 3; ++i) nodes.push_back(Open());
  std::vector<std::string> players;
  for (int i = 0; i < 48; ++i) players.push_back(NewAccount("climber-" + std::to_string(i)));
  std::vector<std::thread> threads;
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int round = 0; round < 40; ++round) {
        const std::string& player = players[random() % players.size()];
        nodes[random() % 3]->RecordScore("total", player, static_cast<int32_t>(random() % 30), "",
                                         round);
        if (round % 10 == 0) (void)nodes[t % 3]->RankOf("total", player);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const std::vector<RankingRecord> top = nodes[0]->TopScores("total", 100);
  ASSERT_FALSE(top.empty());
  for (const RankingRecord& record : top) {
    EXPECT_EQ(nodes[1]->RankOf("total", record.open_id), record.rank) << record.open_id;
  }
}

TEST_P(BackendPostgresStorageTest, RefusesDatabasesItCannotUse) {
  PostgresTestDatabase empty;
  try {
    PostgresBackendStorage storage(PostgresOptions(empty.uri()),
                                   PostgresBackendStorage::Open::kExisting);
    ADD_FAILURE() << "a database without the backend's tables was served";
  } catch (const StorageError& error) {
    EXPECT_NE(std::string(error.what()).find("holds no backend database"), std::string::npos)
        << error.what();
  }
  ASSERT_EQ(database_->Query("UPDATE vanguard_schema SET version = 99"), "");
  try {
    PostgresBackendStorage storage(PostgresOptions(database_->uri()),
                                   PostgresBackendStorage::Open::kExisting);
    ADD_FAILURE() << "a database of a newer schema was opened";
  } catch (const StorageError& error) {
    EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
  }
  // Nobody listens there: refused at once, and the password never shows.
  PostgresBackendStorage::Options nowhere =
      PostgresOptions("postgresql://vanguard:s3cret@127.0.0.1:1/vanguard");
  try {
    PostgresBackendStorage storage(nowhere, PostgresBackendStorage::Open::kExisting);
    ADD_FAILURE() << "a database nobody serves was opened";
  } catch (const StorageError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
  }
}

// A row held by another program beyond the statement timeout: the operation gives up and is
// answered busy (a 503 to the client), never left hanging, and the storage goes on serving.
TEST_P(BackendPostgresStorageTest, ALockHeldElsewhereEndsInBusyNotAHang) {
  PostgresBackendStorage::Options options = PostgresOptions(database_->uri());
  options.connection.statement_timeout = std::chrono::milliseconds(500);
  PostgresBackendStorage storage(options, PostgresBackendStorage::Open::kExisting);
  const std::string ana = NewAccount("ana");
  ASSERT_TRUE(storage.AddCoupon({"HELD", "gem", 1, std::nullopt, std::nullopt}, 0));
  PGconn* holder = PQconnectdb(database_->uri().c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  PQclear(PQexec(holder, "BEGIN"));
  PQclear(PQexec(holder, "SELECT * FROM coupons FOR UPDATE"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(storage.RedeemCoupon("HELD", ana, 1, {}), StorageBusy);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(storage.Fault(), std::nullopt);
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  EXPECT_EQ(storage.RedeemCoupon("HELD", ana, 1, {}).outcome, CouponOutcome::kRedeemed);
}

// The database server stopped under a node and started again: meanwhile every operation
// is refused as unavailable at once and Fault() says why; once it is back the node serves
// again by itself within seconds, with what it had written before.
TEST(BackendPostgresOutageTest, ANodeThatLosesTheDatabaseRecoversByItself) {
  PostgresTestCluster cluster(PostgresTestCluster::NewFolder());
  if (!cluster.available()) GTEST_SKIP() << cluster.why_not();
  PostgresBackendStorage::Options options = PostgresOptions(cluster.uri());
  options.connection.connect_timeout = std::chrono::seconds(1);
  PostgresBackendStorage storage(options, PostgresBackendStorage::Open::kCreateIfMissing);
  const std::string ana = storage.LoginDevice("device-a", "id-a", "Ana", "English", 0).open_id;
  storage.RecordScore("total", ana, 10, "", 1);

  ASSERT_TRUE(cluster.Stop());
  for (int i = 0; i < 5; ++i) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(storage.RecordScore("total", ana, 11 + i, "", 2), StorageUnavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
  EXPECT_THROW(storage.Check(), StorageUnavailable);
  ASSERT_TRUE(storage.Fault().has_value());

  ASSERT_TRUE(cluster.Start());
  const auto back = std::chrono::steady_clock::now();
  while (storage.Fault() && std::chrono::steady_clock::now() - back < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(storage.Fault(), std::nullopt);
  EXPECT_NO_THROW(storage.Check());
  EXPECT_EQ(storage.RankOf("total", ana), 1);
  EXPECT_EQ(storage.TopScores("total", 1).at(0).score, 10);
  storage.RecordScore("total", ana, 12, "", 3);
  EXPECT_EQ(storage.TopScores("total", 1).at(0).score, 12);
}

}  // namespace
}  // namespace vanguard::backend
