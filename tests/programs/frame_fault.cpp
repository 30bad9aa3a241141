// Plays the game as the vanguard program does (its platform services on a data folder, then
// the headless runner or the window front end rendering offscreen), with a listener on the
// gold balance that fails with std::out_of_range at the COUNT-th change made inside a frame:
// the way a fault in any frame hook reaches the runners. Before throwing it prints the
// balance the save holds at that moment ("saved gold N"), for the caller to find again.
//
//   frame_fault DATA_DIR CONTENT_DIR headless|screenshot COUNT
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/headless_runner.h"
#include "app/platform_services.h"
#include "app/window_front_end.h"
#include "engine/localization.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/subscription.h"
#include "engine/system_clock.h"
#include "engine/world.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"

int main(int argc, char** argv) {
  using namespace vanguard;
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s DATA_DIR CONTENT_DIR headless|screenshot COUNT\n", argv[0]);
    return 64;
  }
  const std::string dataDir = argv[1];
  const std::string mode = argv[3];
  int changesLeft = std::atoi(argv[4]);
  auto simulated = std::make_unique<ManualClock>(SystemClock().UtcNow());
  ManualClock& runClock = *simulated;
  std::unique_ptr<DeviceClock> clock = mode == "headless"
                                           ? std::unique_ptr<DeviceClock>(std::move(simulated))
                                           : std::make_unique<SystemClock>();
  PlatformServices services(dataDir, argv[2], std::move(clock));
  Localization::Instance().Load(services.Content(), {"en", "ko"});
  Localization::Instance().SetLanguage("en");

  const Subscription fault = UserData::GoldChanged.Subscribe([&changesLeft](int32_t) {
    const World* world = World::Current();
    if (world == nullptr || !world->inFrame() || --changesLeft != 0) return;
    std::printf("saved gold %d\n", Platform::Preferences().GetInt(SaveKeys::gold));
    std::fflush(stdout);
    throw std::out_of_range("gold listener read past the end of its table");
  });
  if (mode == "headless") {
    HeadlessRunner::Options options;
    options.minutes = 60.0;
    return HeadlessRunner(options, runClock, std::cout).Run();
  }
  WindowFrontEnd::Options options;
  options.screenshot = dataDir + "/shot.png";
  options.frames = 60 * 60;
  return WindowFrontEnd(options, std::cout, std::cerr).Run();
}
