/*
 * Schedules notifications against a clock the tests pass in, so nothing waits on real time.
 * DeliverDue hands over what has come due, first to the presenter if one is set, and writes a log
 * line when there is none or it returns false. Delivered and cancelled notifications do not come
 * up again.
 */
#include "engine/desktop_local_notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

// 1'710'504'000 seconds is 19797.5 days after the Unix epoch, hence noon UTC.
const DateTime noon = DateTime::FromUnixSeconds(1'710'504'000);

TEST(DesktopLocalNotificationsTest, KeepsNotificationsUntilDueThenLogsThemEarliestFirst) {
  DesktopLocalNotifications service;
  LogCapture log;
  service.RegisterChannel({"DefaultChannelID", "DefaultName", "DefaultChannel", 4});
  service.RegisterChannel({"DefaultChannelID", "DefaultName", "DefaultChannel", 4});
  EXPECT_TRUE(service.HasChannel("DefaultChannelID"));
  EXPECT_FALSE(service.HasChannel("other"));

  // Scheduled in the opposite order to their due times, so the log order shows sorting by time.
  const int32_t later = service.Schedule({"T", "later", "DefaultChannelID", noon.AddSeconds(60)});
  const int32_t sooner = service.Schedule({"T", "sooner", "DefaultChannelID", noon.AddSeconds(10)});
  EXPECT_NE(later, sooner);

  service.DeliverDue(noon.AddSeconds(9));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(service.Pending().size(), 2u);

  // Exactly the due time of the later one: due at the given moment counts as due.
  service.DeliverDue(noon.AddSeconds(60));
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_NE(log.Lines()[0].text.find("sooner"), std::string::npos);
  EXPECT_NE(log.Lines()[1].text.find("later"), std::string::npos);
  EXPECT_TRUE(service.Pending().empty());
  service.DeliverDue(noon.AddSeconds(120));
  EXPECT_EQ(log.Lines().size(), 2u);
}

// What the desktop showed is not logged as well; what it refused still is.
TEST(DesktopLocalNotificationsTest, DueNotificationsGoToThePresenterFirst) {
  DesktopLocalNotifications service;
  LogCapture log;
  std::vector<std::string> shown;
  // Returning false for "refused" sends that one on to the log; the call is recorded either way.
  service.SetPresenter([&shown](const LocalNotifications::Notification& notification) {
    shown.push_back(notification.message);
    return notification.message != "refused";
  });
  service.Schedule({"T", "shown", "c", noon});
  service.Schedule({"T", "refused", "c", noon.AddSeconds(1)});
  service.DeliverDue(noon.AddSeconds(5));
  EXPECT_EQ(shown, (std::vector<std::string>{"shown", "refused"}));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("refused"), std::string::npos);
}

TEST(DesktopLocalNotificationsTest, CancelAllDropsWhatIsScheduled) {
  DesktopLocalNotifications service;
  LogCapture log;
  service.Schedule({"T", "m", "c", noon});
  service.CancelAll();
  service.DeliverDue(noon.AddSeconds(1));
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace vanguard
