#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/game_scene.h"
#include "battle/battle_toasts.h"
#include "battle/character.h"
#include "battle/character_camera.h"
#include "battle/model_template_factory.h"
#include "battle/monster.h"
#include "battle/monster_health_point_slider.h"
#include "battle/monster_idle_state.h"
#include "battle/stage_master.h"
#include "battle/ui_damage_text.h"
#include "definitions/character_data.h"
#include "definitions/game_definitions.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/scripted_random.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "progress/character_info.h"
#include "progress/passive_master.h"
#include "support/test_world.h"

namespace vanguard::fighter_test {

// Frames of 1/64 s: every sum of them is exact in a float, so a timer of t seconds runs
// out in exactly ceil(64 t) frames.
inline constexpr float kFrame = 1.0f / 64.0f;

// Keeps every colour banner the battle announces.
class RecordingBattleToasts final : public BattleToasts {
 public:
  RecordingBattleToasts() : previous_(BattleToasts::Registered()) { BattleToasts::Register(this); }
  ~RecordingBattleToasts() override { BattleToasts::Register(previous_); }
  RecordingBattleToasts(const RecordingBattleToasts&) = delete;
  RecordingBattleToasts& operator=(const RecordingBattleToasts&) = delete;

  void ShowColor(ColorType type, std::string_view message) override {
    shown.emplace_back(type, std::string(message));
  }

  std::vector<std::pair<ColorType, std::string>> shown;

 private:
  BattleToasts* previous_;
};

// A battlefield without a stage controller: the registry, the model templates built from
// the authored records, and heroes and monsters copied from them where a test puts them.
class FighterScene {
 public:
  FighterScene() {
    GameObject::Create("PassiveMaster").AddComponent<PassiveMaster>();
    GameObject& holder = GameObject::Create("ModelTemplates");
    factory = &holder.AddComponent<ModelTemplateFactory>();
    factory->Build(GameDefinitions::Shared());
  }

  PassiveMaster& passives() { return *PassiveMaster::instance; }
  // Keeps the tests' party lists, as the stage controller's object keeps the game's.
  const GameObject& keeper() const { return factory->gameObject(); }

  // A hero of the model's template with a definition made up for the test.
  Character& MakeHero(std::string_view model, ClassType type, int32_t grade, int32_t level,
                      Vector3 position) {
    auto data = std::make_unique<CharacterData>();
    data->type = type;
    data->id = 90000 + static_cast<int32_t>(definitions_.size());
    data->grade = grade;
    data->faceSprite = "face_test";
    auto info = std::make_unique<CharacterInfo>();
    info->id = data->id;
    info->level = level;
    info->count = 1;
    GameObject& object = GameObject::Instantiate(*factory->Find(model));
    object.transform().SetPosition(position);
    auto& hero = *object.GetComponent<Character>();
    hero.data = data.get();
    hero.info = info.get();
    definitions_.push_back(std::move(data));
    infos_.push_back(std::move(info));
    return hero;
  }

  Monster& MakeMonster(Vector3 position, float healthPoint, std::string_view model = "mob_rat") {
    GameObject& object = GameObject::Instantiate(*factory->Find(model));
    object.transform().SetPosition(position);
    auto& monster = *object.GetComponent<Monster>();
    monster.SetHealthPoint(healthPoint);
    return monster;
  }

  // Installs a scripted source for the draws that follow; the world puts its own back.
  static ScriptedRandom& Script(std::initializer_list<ScriptedRandom::Value> values) {
    auto source = std::make_unique<ScriptedRandom>(values);
    ScriptedRandom& scripted = *source;
    Random::SetSource(std::move(source));
    return scripted;
  }

  ModelTemplateFactory* factory = nullptr;

 private:
  std::vector<std::unique_ptr<CharacterData>> definitions_;
  std::vector<std::unique_ptr<CharacterInfo>> infos_;
};

// Steps until the monster has come into view (one second) and stands ready.
inline void StepPastAppearance(TestWorld& test) {
  test.Step(65, kFrame);
}

// A whole battle with the real stage controller: the scene of the fixture above plus the
// camera, the party anchors, the monster anchor, the health bar, the damage numbers and
// the blind. The stage controller builds the saved party (the three starter heroes).
class StageScene : public FighterScene {
 public:
  StageScene() {
    GameObject& cameraObject = GameObject::Create("BattleCamera");
    cameraObject.transform().SetPosition({0.0f, 2.5f, -20.0f});
    camera = &cameraObject.AddComponent<Camera>();
    camera->SetIsMain(true);
    auto& characterCamera = cameraObject.AddComponent<CharacterCamera>();

    std::vector<GameObject*> anchors;
    for (int i = 0; i < 5; ++i) {
      GameObject& anchor = GameObject::Create("CharacterParent" + std::to_string(i));
      anchor.transform().SetPosition({-2.0f - 1.2f * static_cast<float>(i), 0.0f, 0.0f});
      anchors.push_back(&anchor);
    }
    GameObject& monsterParent = GameObject::Create("MonsterParent");
    monsterParent.transform().SetPosition({2.0f, 0.0f, 0.0f});

    GameObject& canvasObject = GameObject::Create("BattleCanvas");
    canvasObject.AddComponent<RectTransform>().SetSizeDelta(Canvas::designResolution);
    canvas = &canvasObject.AddComponent<Canvas>();
    healthBar = &GameScene::BuildHealthBar(canvasObject);
    GameObject& holder = GameObject::Create("Templates", &canvasObject);
    holder.SetActive(false);
    GameObject& damageText = GameScene::BuildDamageTextTemplate(holder, *camera, *canvas);
    GameObject& blind = GameObject::Create("ImageBlind", &canvasObject);
    blind.AddComponent<RectTransform>();
    auto& blindImage = blind.AddComponent<Image>();

    GameObject& stageObject = GameObject::Create("StageMaster");
    stageObject.SetActive(false);
    stage = &stageObject.AddComponent<StageMaster>();
    stage->imageBlind = &blindImage;
    stage->monsterParent = &monsterParent;
    stage->monsterHealthPointSlider = healthBar;
    stage->textPool = &damageText;
    stage->camera = &characterCamera;
    stage->characterParents = anchors;
    stageObject.SetActive(true);
  }

  StageMaster* stage = nullptr;
  Camera* camera = nullptr;
  Canvas* canvas = nullptr;
  MonsterHealthPointSlider* healthBar = nullptr;
};

}  // namespace vanguard::fighter_test
