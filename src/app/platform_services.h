#pragma once

#include <filesystem>
#include <memory>

#include "engine/desktop_device.h"
#include "engine/desktop_local_notifications.h"
#include "engine/device_clock.h"
#include "engine/resources.h"
#include "engine/save_folder_lock.h"
#include "engine/save_import.h"
#include "engine/sqlite_preferences_store.h"
#include "online/json_lines_analytics_client.h"

namespace vanguard {

// The program's process-wide services, owned here and registered with Platform for as long
// as this object lives: the save in the data folder, the device clock, the device, the
// authored content, the analytics client and the local notifications. Taking the data
// folder and opening the save are the fatal steps: a folder that another game process
// holds throws SaveFolderInUse before anything in it is opened, a file that is not our
// save throws SaveError, and either way nothing is registered.
class PlatformServices final {
 public:
  PlatformServices(const std::filesystem::path& dataDir, const std::filesystem::path& contentDir,
                   std::unique_ptr<DeviceClock> clock);
  ~PlatformServices();
  PlatformServices(const PlatformServices&) = delete;
  PlatformServices& operator=(const PlatformServices&) = delete;

  const std::filesystem::path& SavePath() const { return savePath_; }
  SqlitePreferencesStore& Save() { return *save_; }
  DesktopDevice& GetDevice() { return *device_; }
  // Kept while the game is in the background; the front end delivers what is due.
  DesktopLocalNotifications& Notifications() { return notifications_; }
  const Resources& Content() const { return content_; }

  static constexpr const char* saveFileName = "save.db";
  static constexpr const char* secondAnalyticsFileName = "analytics-second.jsonl";

 private:
  // First in, last out: the folder stays ours until everything in it is closed.
  std::unique_ptr<SaveFolderLock> lock_;
  std::filesystem::path savePath_;
  Resources content_;
  std::unique_ptr<DeviceClock> clock_;
  std::unique_ptr<SqlitePreferencesStore> save_;
  std::unique_ptr<SaveImport> import_;
  std::unique_ptr<DesktopDevice> device_;
  std::unique_ptr<JsonLinesAnalyticsClient> analytics_;
  std::unique_ptr<JsonLinesAnalyticsClient> secondAnalytics_;
  DesktopLocalNotifications notifications_;
};

}  // namespace vanguard
