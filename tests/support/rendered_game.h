#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {

// A game on its main screen at the window's first size, in one language, started as the
// window starts it (offline), so that a test can open a screen and draw it offscreen.
class RenderedGame final {
 public:
  static constexpr int width = 540;
  static constexpr int height = 960;

  explicit RenderedGame(const std::string& language);

  TestWorld& world() { return world_; }

  // Draws the scene offscreen as the window does and checks the picture: not blank, every
  // glyph found, no text that looks like a localization key. Answers the texts drawn;
  // keeps the picture in pngFile unless it is empty.
  std::vector<std::string> DrawAndCheck(const std::string& pngFile = "");

  static bool Drawn(const std::vector<std::string>& texts, const std::string& text);
  // How many colours a picture holds, counted no further than `enough`: a blank or nearly
  // flat one holds only a few, and telling it from a drawn one needs no full count.
  static size_t DistinctColours(const std::vector<uint32_t>& pixels, size_t enough);
  // A text key looks like "ui.tryboss" or "message.networkerror": lower case, dotted.
  static bool LooksLikeKey(const std::string& text);
  // "<prefix>-<name>.png" when the environment variable holds a prefix, else empty: set it
  // to look at the pictures.
  static std::string PngFile(const char* variable, const std::string& name);

 private:
  TestDevice device_;
  TestWorld world_;
};

}  // namespace vanguard
