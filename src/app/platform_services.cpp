/*
 * Builds the services in dependency order and registers them only once all are built, so a
 * constructor that throws leaves nothing registered. The global registrations are plain pointers
 * to members, which is why the destructor withdraws them before the members are destroyed.
 */
#include "app/platform_services.h"

#include "app/desktop_notifier.h"
#include "engine/platform.h"
#include "engine/save_backups.h"

namespace vanguard {

PlatformServices::PlatformServices(const std::filesystem::path& dataDir,
                                   const std::filesystem::path& contentDir,
                                   std::unique_ptr<DeviceClock> clock)
    : savePath_(dataDir / saveFileName), content_(contentDir), clock_(std::move(clock)) {
  std::filesystem::create_directories(dataDir);
  // Held before the database is opened, so a second process is turned away before it touches the
  // save.
  lock_ = std::make_unique<SaveFolderLock>(dataDir);
  save_ = std::make_unique<SqlitePreferencesStore>(savePath_);
  // clock_ supplies the date, and save_ must already be open because the backup is made from it.
  SaveBackups(dataDir / SaveBackups::folderName).MakeDaily(*save_, clock_->UtcNow());
  import_ = std::make_unique<SaveImport>(*save_, dataDir / SaveBackups::folderName);
  device_ = std::make_unique<DesktopDevice>(dataDir, VANGUARD_VERSION);
  analytics_ = std::make_unique<JsonLinesAnalyticsClient>(dataDir);
  secondAnalytics_ = std::make_unique<JsonLinesAnalyticsClient>(dataDir, secondAnalyticsFileName);

  Platform::SetContent(&content_);
  Platform::SetClock(clock_.get());
  Platform::SetPreferences(save_.get());
  Platform::SetDevice(device_.get());
  Platform::SetAnalytics(analytics_.get());
  Platform::SetSecondAnalytics(secondAnalytics_.get());
  notifications_.SetPresenter(&DesktopNotifier::Show);
  LocalNotifications::Register(&notifications_);
  SaveImport::Register(import_.get());
}

PlatformServices::~PlatformServices() {
  SaveImport::Register(nullptr);
  LocalNotifications::Register(nullptr);
  Platform::Reset();
}

}  // namespace vanguard
