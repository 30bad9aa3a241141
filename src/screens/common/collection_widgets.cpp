#include "screens/common/collection_widgets.h"

#include <utility>

#include "battle/character.h"
#include "battle/character_idle_state.h"
#include "battle/model_template_factory.h"
#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "progress/character_info.h"
#include "screens/common/screen_layout.h"

namespace vanguard {

Button& CollectionWidgets::CreateButton(GameObject& parent, std::string name, Vector2 position,
                                        Vector2 size, Color color, std::string caption,
                                        int32_t captionSize) {
  return ScreenLayout::CreateButton(parent, std::move(name), position, size, color,
                                    std::move(caption), captionSize);
}

Text& CollectionWidgets::CreateLabel(GameObject& parent, std::string name, Vector2 position,
                                     Vector2 size, int32_t fontSize, Color color,
                                     TextAnchor alignment) {
  return ScreenLayout::CreateLabel(parent, std::move(name), position, size, fontSize, color,
                                   alignment);
}

GameObject* CollectionWidgets::CreateHeroModel(GameObject& anchor, const CharacterInfo& info,
                                               const CharacterData& data) {
  // A figure on a screen is a picture and nothing else; where nothing is drawn, a visit to
  // the hero list would only build and tear down a whole hero for each row.
  if (ModelTemplateFactory::instance == nullptr || data.model == nullptr ||
      !anchor.world().presented()) {
    return nullptr;
  }
  const GameObject& model = ModelTemplateFactory::instance->Build(*data.model);
  // Built inactive, so that it wakes already on the anchor's layer; it keeps the
  // template's own scale, which is the figure's authored size.
  GameObject& copy = GameObject::Instantiate(model, &anchor, false, false);
  copy.transform().SetLocalPosition(Vector3::zero());
  CommonLogic::ChangeLayersRecursively(copy, anchor.layer());
  copy.SetActive(true);
  if (auto* hero = copy.GetComponent<Character>()) {
    hero->info = &info;
    hero->data = &data;
    // A copy under a screen that is still waking has no states yet; it starts idle anyway.
    if (copy.activeInHierarchy()) hero->ChangeState<CharacterIdleState>();
  }
  return &copy;
}

GameObject* CollectionWidgets::CreateHeroModel(GameObject& anchor, const CharacterInfo& info,
                                               const CharacterData& data, Vector3 localScale) {
  GameObject* model = CreateHeroModel(anchor, info, data);
  if (model != nullptr) model->transform().SetLocalScale(localScale);
  return model;
}

void CollectionWidgets::DestroyModel(GameObject*& model) {
  GameObject::Destroy(model);
  model = nullptr;
}

}  // namespace vanguard
