#include "app/platform_services.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/date_time.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/save_backups.h"
#include "engine/save_import.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// The running game's save can be replaced (a transfer from another device) only by way of
// its backups, in the data folder where --import-save keeps them too.
TEST(PlatformServicesTest, TheRunningSaveIsReplacedThroughTheBackupsOfItsFolder) {
  TempFolder folder;
  {
    PlatformServices services(folder.Path(), VANGUARD_CONTENT_DIR,
                              std::make_unique<ManualClock>(DateTime(2026, 3, 1, 9, 0, 0)));
    Platform::Preferences().SetInt("gold", 5);
    SaveImport* import = SaveImport::Current();
    ASSERT_NE(import, nullptr);
    import->Replace({{ "gold", 9000 }}, DateTime(2026, 3, 1, 10, 0, 0));
    EXPECT_EQ(Platform::Preferences().GetInt("gold"), 9000);
    const auto backups = SaveBackups(folder / SaveBackups::folderName).List();
    ASSERT_EQ(backups.size(), 2u);  // the day's, then the import's
    EXPECT_EQ(SqlitePreferencesStore(backups.back()).GetInt("gold"), 5);
  }
  EXPECT_EQ(SaveImport::Current(), nullptr);
}

}  // namespace
}  // namespace vanguard
