#pragma once

#include <string_view>

#include "screens/common/screen_names.h"

namespace vanguard {

class Camera;
class Canvas;
class GameObject;
class MonsterHealthPointSlider;
class Scene;
class SceneManager;

// The builder of the "Game" scene: the battle (stage controller, party and monster
// anchors, health bar, blind, camera, backdrop, pools) with the services the battle
// speaks to (passive registry, model templates, toasts, sound), and the main screen with
// every screen it opens. It is the one place that knows the screens of every folder.
class GameScene final {
 public:
  static constexpr std::string_view sceneName = ScreenNames::gameScene;
  // Drawing layer of the heroes (anchor 0 carries it) and of the monsters.
  static constexpr int characterLayer = 8;
  static constexpr int monsterLayer = 9;
  static constexpr int partyAnchorCount = 5;
  // Damage numbers made when the scene starts; the pool grows past it on demand.
  static constexpr int damageTextPreload = 8;

  GameScene() = delete;

  static void Register(SceneManager& scenes);
  static void Build(Scene& scene);

  // The battle's camera and the field behind the fight; the title scene stands on the same
  // field, so that the battle comes up where the title was.
  static Camera& BuildBattleView();
  // The pieces of the battle view that tests of the fighters build on their own as well.
  // The shared health bar, high on the battle view, under an interface canvas object.
  static MonsterHealthPointSlider& BuildHealthBar(GameObject& canvas);
  // The floating damage number's template, waiting inactive under `holder`.
  static GameObject& BuildDamageTextTemplate(GameObject& holder, Camera& camera, Canvas& canvas);
};

}  // namespace vanguard
