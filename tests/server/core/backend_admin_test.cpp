/*
 * Runs the admin commands against a real SQLite file and checks the return code, the printed text
 * and the effect as the storage sees it. The code is 0 on success, 1 when a well-formed request
 * meets a taken coupon code or an unknown account, and 2 when the options themselves are refused.
 * The clock stands at kNow, so expiry can be checked to the second.
 */
#include "server/core/backend_admin.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <sstream>

#include "server/storage/backend_storage.h"
#include "server/storage/sqlite_backend_storage.h"

namespace vanguard::backend {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kNow = 1700000000;  // 2023-11-14T22:13:20Z

class BackendAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name holds the process id and the test name, so runs in parallel do not share a
    // database; what an earlier run left under the same name is deleted.
    folder_ = fs::temp_directory_path() /
              ("vanguard-admin-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    storage_ = std::make_unique<SqliteBackendStorage>(folder_ / "backend.sqlite");
    admin_ = std::make_unique<BackendAdmin>(*storage_, out_, err_, [] { return kNow; });
  }
  void TearDown() override {
    // The admin works on the storage, so it goes first, and the storage lets go of the database
    // before its folder is deleted.
    admin_.reset();
    storage_.reset();
    fs::remove_all(folder_);
  }

  // The id is "open-" plus the device, which the ranking test writes out literally.
  std::string NewAccount(const std::string& device, const std::string& nickname) {
    return storage_->LoginDevice(device, "open-" + device, nickname, "English", kNow).open_id;
  }

  fs::path folder_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::unique_ptr<SqliteBackendStorage> storage_;
  std::unique_ptr<BackendAdmin> admin_;
};

TEST_F(BackendAdminTest, CouponAddStoresWhatRedeemsAndRefusesBadArguments) {
  const std::string a = NewAccount("a", "A");
  const std::string b = NewAccount("b", "B");
  ASSERT_EQ(admin_->CouponAdd({"SPRING", "gem", 100, 1, "2023-11-15T00:00:00Z"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("until 2023-11-15T00:00:00Z"), std::string::npos) << out_.str();
  EXPECT_EQ(storage_->RedeemCoupon("SPRING", a, kNow, {}).item_count, 100);
  EXPECT_EQ(storage_->RedeemCoupon("SPRING", b, kNow, {}).outcome, CouponOutcome::kUsedUp);
  // Unix seconds are accepted too, and the expiry second itself is already too late.
  ASSERT_EQ(admin_->CouponAdd({"UNIX", "gold", 5, std::nullopt, "1700000100"}), 0);
  EXPECT_EQ(storage_->RedeemCoupon("UNIX", a, 1700000100, {}).outcome, CouponOutcome::kExpired);
  // A bare date means midnight UTC at its start: 1709164800 is 2024-02-29T00:00:00Z, so the
  // coupon's last good second belongs to February 28.
  ASSERT_EQ(admin_->CouponAdd({"DAY", "gold", 5, std::nullopt, "2024-02-29"}), 0);
  EXPECT_EQ(storage_->RedeemCoupon("DAY", a, 1709164799, {}).outcome, CouponOutcome::kRedeemed);
  EXPECT_EQ(storage_->RedeemCoupon("DAY", b, 1709164800, {}).outcome, CouponOutcome::kExpired);

  EXPECT_EQ(admin_->CouponAdd({"SPRING", "gold", 1, std::nullopt, std::nullopt}), 1);
  EXPECT_NE(err_.str().find("exists already"), std::string::npos) << err_.str();
  // 2147483648 is one more than a signed 32-bit integer holds, and 2023-02-30 has the right form
  // but is no real day.
  const CouponAddOptions refused[] = {
      {"", "gold", 1, std::nullopt, std::nullopt},
      {std::string(65, 'c'), "gold", 1, std::nullopt, std::nullopt},
      {"C", std::string(65, 'i'), 1, std::nullopt, std::nullopt},
      {"C", "gold", 0, std::nullopt, std::nullopt},
      {"C", "gold", -5, std::nullopt, std::nullopt},
      {"C", "gold", 2147483648, std::nullopt, std::nullopt},
      {"C", "gold", 1, 0, std::nullopt},
      {"C", "gold", 1, std::nullopt, "2023-02-30"},
      {"C", "gold", 1, std::nullopt, "tomorrow"},
      {"C", "gold", 1, std::nullopt, "2023-11-14T22:13:20Z"},  // that is now
  };
  for (const CouponAddOptions& options : refused) {
    err_.str("");
    EXPECT_EQ(admin_->CouponAdd(options), 2) << options.code << " " << options.count;
    EXPECT_FALSE(err_.str().empty());
  }
  // A refused coupon leaves nothing behind in the storage.
  EXPECT_EQ(storage_->RedeemCoupon("C", a, kNow, {}).outcome, CouponOutcome::kUnknown);
}

TEST_F(BackendAdminTest, MailSendReachesOneAccountOrEveryAccount) {
  const std::string a = NewAccount("a", "A");
  const std::string b = NewAccount("b", "B");
  ASSERT_EQ(admin_->MailSend({a, false, "postkey.sorry", "gem", 50, 3600}), 0) << err_.str();
  ASSERT_EQ(admin_->MailSend({std::nullopt, true, "Happy new year", "gold", 1000, 60}), 0);
  EXPECT_NE(out_.str().find("sent to 2 accounts"), std::string::npos) << out_.str();

  const auto mail = storage_->ListMail(a, kNow);
  ASSERT_EQ(mail.size(), 2u);
  EXPECT_EQ(mail[0].message, "postkey.sorry");
  EXPECT_EQ(mail[0].expires_at, kNow + 3600);
  EXPECT_EQ(storage_->ListMail(b, kNow).size(), 1u);
  // The mail to everyone lasted 60 seconds, so at kNow + 60 it is gone.
  EXPECT_EQ(storage_->ListMail(b, kNow + 60).size(), 0u);

  EXPECT_EQ(admin_->MailSend({"nobody", false, "m", "gold", 1, 60}), 1);
  EXPECT_NE(err_.str().find("nobody"), std::string::npos);
  // 4294967296 is 2^32 and would turn into 0 if cut to 32 bits; the largest int64 lifetime would
  // overflow once added to the clock.
  const MailSendOptions refused[] = {
      {std::nullopt, false, "m", "gold", 1, 60},  // no recipient
      {a, true, "m", "gold", 1, 60},              // both
      {a, false, "", "gold", 1, 60},
      {a, false, "m", "", 1, 60},
      {a, false, "m", "gold", -1, 60},
      {a, false, "m", "gold", 4294967296, 60},
      {a, false, "m", "gold", 1, 0},
      {a, false, "m", "gold", 1, std::numeric_limits<int64_t>::max()},
  };
  for (const MailSendOptions& options : refused) {
    EXPECT_EQ(admin_->MailSend(options), 2) << options.message << " " << options.count;
  }
  EXPECT_EQ(storage_->CountMail(a, kNow), 2);
}

TEST_F(BackendAdminTest, RankingTopListsEachTableWithSharedRanks) {
  // Two scores of 20 share rank 1, so the next rank is 3 and not 2.
  storage_->RecordScore("total", NewAccount("a", "Ana"), 20, "", 1);
  storage_->RecordScore("total", NewAccount("b", "Ben"), 20, "", 2);
  storage_->RecordScore("total", NewAccount("c", "Cat"), 5, "", 3);
  storage_->RecordScore("weekly", "open-c", 9, "", 4);

  ASSERT_EQ(admin_->RankingTop({"total", 30}), 0);
  EXPECT_EQ(out_.str(),
            "table total\nrank\tscore\topen_id\tnickname\n"
            "1\t20\topen-a\tAna\n1\t20\topen-b\tBen\n3\t5\topen-c\tCat\n");
  // The stream collects the output of earlier commands, so it is emptied before a whole-text
  // comparison.
  out_.str("");
  // Without a table name each table is listed, and the count of 1 applies to each separately.
  ASSERT_EQ(admin_->RankingTop({std::nullopt, 1}), 0);
  EXPECT_EQ(out_.str(),
            "table total\nrank\tscore\topen_id\tnickname\n1\t20\topen-a\tAna\n"
            "table weekly\nrank\tscore\topen_id\tnickname\n1\t9\topen-c\tCat\n");
  EXPECT_EQ(admin_->RankingTop({std::nullopt, 0}), 2);
}

}  // namespace
}  // namespace vanguard::backend
