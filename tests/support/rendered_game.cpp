/*
 * Starts the game in a test world and judges its picture by pixels, glyphs and texts. The
 * constructor prepares device and language, begins the game and steps it to the main screen;
 * DrawAndCheck then renders whatever the world shows at that moment. The checks report failures
 * without stopping, so a caller still receives the texts.
 */
#include "support/rendered_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>

#include "app/game_startup.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/scene_renderer.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "online/house_advert_network.h"
#include "screens/play/ui_main.h"

namespace vanguard {

RenderedGame::RenderedGame(const std::string& language) {
  device_.screenWidth = width;
  device_.screenHeight = height;
  device_.safeArea = SafeArea::Whole(width, height);
  // The test world forgets every platform service as it starts, so the device comes after.
  Platform::SetDevice(&device_);
  Localization::Instance().SetLanguage(language);
  HouseAdvertNetwork::Settings adverts;
  GameStartup::Begin(world_.world(), adverts);
  // The start has three steps to reach the main screen; the check after them records a failure but
  // lets the constructor finish.
  world_.Step(3);
  EXPECT_NE(UIMain::Instance(), nullptr) << "the game did not reach its main screen";
}

std::vector<std::string> RenderedGame::DrawAndCheck(const std::string& pngFile) {
  std::string problem;
  const auto fonts = GlyphCache::FindFonts(&problem);
  if (!fonts.has_value()) {
    ADD_FAILURE() << problem;
    return {};
  }
  OffscreenTarget target(width, height);
  GlyphCache glyphs(target.renderer(), *fonts);
  SceneRenderer scene(target.renderer(), glyphs, target.surface());
  scene.Draw(width, height);
  const std::vector<uint32_t> pixels = target.ReadPixels();
  // The count stops at 51, the smallest number that passes a check for more than 50.
  EXPECT_GT(DistinctColours(pixels, 51), 50u) << "a blank picture";
  EXPECT_TRUE(scene.MissingGlyphs().empty()) << ::testing::PrintToString(scene.MissingGlyphs());
  std::vector<std::string> texts = scene.DrawnTexts();
  for (const std::string& text : texts)
    EXPECT_FALSE(LooksLikeKey(text)) << "unlocalized key on screen: " << text;
  // Comes after the checks, which do not return early, so a picture that failed them is saved too.
  if (!pngFile.empty()) target.SavePng(pngFile);
  return texts;
}

bool RenderedGame::Drawn(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool RenderedGame::LooksLikeKey(const std::string& text) {
  // Each dot needs a character after it, so "ui.tryboss" matches while "loading..." and "Level
  // 3.5" do not. Static, so the pattern is compiled once.
  static const std::regex key("^[a-z]+(\\.[a-z0-9_]+)+$");
  return std::regex_match(text, key);
}

size_t RenderedGame::DistinctColours(const std::vector<uint32_t>& pixels, size_t enough) {
  // A few colours kept and looked up: sorting every pixel to count them all was most of a
  // screen test's time under the sanitizers, and a drawn picture reaches `enough` early.
  std::vector<uint32_t> seen;
  for (const uint32_t pixel : pixels) {
    // A run of the newest colour skips the search. For the pixels A A B B A, the second A and
    // second B stop here, the last A is found by the search, and the count is 2.
    if (!seen.empty() && seen.back() == pixel) continue;
    if (std::find(seen.begin(), seen.end(), pixel) != seen.end()) continue;
    seen.push_back(pixel);
    if (seen.size() >= enough) break;
  }
  return seen.size();
}

std::string RenderedGame::PngFile(const char* variable, const std::string& name) {
  const char* prefix = std::getenv(variable);
  return prefix == nullptr ? std::string() : std::string(prefix) + "-" + name + ".png";
}

}  // namespace vanguard
