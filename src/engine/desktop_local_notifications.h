#pragma once

#include <string>
#include <vector>

#include "engine/local_notifications.h"

namespace vanguard {

// The desktop has no notification centre: scheduled notifications are kept, and each one
// is written to the debug log once its moment has come, the nearest a desktop player gets
// to a reminder while the game sits in the background.
class DesktopLocalNotifications final : public LocalNotifications {
 public:
  bool HasChannel(const std::string& id) const override;
  void RegisterChannel(const Channel& channel) override;
  int32_t Schedule(const Notification& notification) override;
  void CancelAll() override;

  // Shows (logs) and forgets every kept notification due at `utcNow`, earliest first;
  // the front end calls it while the game is in the background.
  void DeliverDue(DateTime utcNow);

  struct Scheduled {
    int32_t id;
    Notification notification;
  };
  const std::vector<Scheduled>& Pending() const { return pending_; }

 private:
  std::vector<Channel> channels_;
  std::vector<Scheduled> pending_;
  int32_t nextId_ = 1;
};

}  // namespace vanguard
