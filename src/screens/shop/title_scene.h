#pragma once

#include <string_view>

namespace vanguard {

class Scene;
class SceneManager;

// The builder of the "Title" scene, the first one the game loads: the title screen on its
// own canvas.
class TitleScene final {
 public:
  static constexpr std::string_view sceneName = "Title";
  static constexpr int sortingOrder = 10;

  TitleScene() = delete;

  static void Register(SceneManager& scenes);
  static void Build(Scene& scene);
};

}  // namespace vanguard
