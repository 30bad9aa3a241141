#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "online/house_advert_network.h"

namespace vanguard {

// The game in a window: SDL2 video, input and sound around the core. Each frame the
// measured wall time goes into the world (which clamps long gaps), input goes to the event
// system, and the scene is drawn; the target frame rate of the game (60, 20 on the lower
// panel) is kept by waiting. Minimizing the window pauses the application and restoring it
// resumes it. With --screenshot it renders offscreen instead and writes a PNG.
class WindowFrontEnd final {
 public:
  struct SafeAreaMargins {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
  };
  struct Options {
    int width = 540;
    int height = 960;
    // Offscreen: play `frames` frames of 1/60 s, bring up `screen`, write the last frame.
    std::optional<std::filesystem::path> screenshot;
    int frames = 90;
    std::string screen = "main";
    std::optional<SafeAreaMargins> safeArea;
    HouseAdvertNetwork::Settings adverts;
    // Called about once a second while the window is minimized (notifications due).
    std::function<void()> whileInBackground;
  };

  // Run's answer when no window can be opened (no display): the caller plays headless.
  static constexpr int noDisplay = 3;

  WindowFrontEnd(Options options, std::ostream& out, std::ostream& err);

  int Run();

 private:
  int RunWindow();
  int RunScreenshot();

  Options options_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace vanguard
