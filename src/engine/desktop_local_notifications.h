#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/local_notifications.h"

namespace vanguard {

// The desktop schedules nothing for a program that is not running: notifications are kept
// while the game sits in the background and handed, once their moment has come, to the
// presenter (the front end's bridge to the desktop's notification service). Without one
// they are written to the debug log.
class DesktopLocalNotifications final : public LocalNotifications {
 public:
  // Answers whether the desktop showed it.
  using Presenter = std::function<bool(const Notification& notification)>;

  void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

  bool HasChannel(const std::string& id) const override;
  void RegisterChannel(const Channel& channel) override;
  int32_t Schedule(const Notification& notification) override;
  void CancelAll() override;

  // Shows (or logs) and forgets every kept notification due at `utcNow`, earliest first;
  // the front end calls it while the game is in the background.
  void DeliverDue(DateTime utcNow);

  struct Scheduled {
    int32_t id;
    Notification notification;
  };
  const std::vector<Scheduled>& Pending() const { return pending_; }

 private:
  Presenter presenter_;
  std::vector<Channel> channels_;
  std::vector<Scheduled> pending_;
  int32_t nextId_ = 1;
};

}  // namespace vanguard
