#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace vanguard {

class GameDefinitions;
class GameObject;
struct ModelTemplate;

// Turns the authored model records into template scene objects that the pools copy:
// heroes with their Character, monsters with their Monster, projectiles and hit effects
// with their particles, each with its animation and its drawing. The templates hang,
// inactive, under this component's object and live as long as it; they are found by the
// record's asset name.
class ModelTemplateFactory final : public Component {
 public:
  // Set while a factory exists (one per battle scene).
  static ModelTemplateFactory* instance;

  // Length of each animation state (seconds). A hero's attack state lasts its attack
  // cycle before bonuses, so a faster cycle only plays it faster; attackLength is a
  // monster's blow (and a hero's without a cycle).
  static constexpr float idleLength = 1.0f;
  static constexpr float runLength = 0.6f;
  static constexpr float walkLength = 0.8f;
  static constexpr float attackLength = 1.0f;
  static constexpr float skillLength = 1.2f;
  static constexpr float deadLength = 1.0f;

  ModelTemplateFactory();
  ~ModelTemplateFactory() override;

  // Builds a template for every model of the definitions (effects and projectiles first,
  // since heroes refer to them). Models already built are kept.
  void Build(const GameDefinitions& definitions);
  // One template, and those it refers to, once.
  GameObject& Build(const ModelTemplate& model);

  GameObject* Find(std::string_view assetName) const;
  GameObject* Find(const ModelTemplate* model) const;

 protected:
  void OnDestroy() override;

 private:
  GameObject& NewTemplate(const ModelTemplate& model);
  void AddAppearance(GameObject& object, const ModelTemplate& model);
  GameObject& BuildHero(const ModelTemplate& model);
  GameObject& BuildMonster(const ModelTemplate& model);
  GameObject& BuildProjectile(const ModelTemplate& model);
  GameObject& BuildEffect(const ModelTemplate& model);
  GameObject& Shadow();

  std::map<std::string, GameObject*, std::less<>> templates_;
  GameObject* shadow_ = nullptr;
};

}  // namespace vanguard
