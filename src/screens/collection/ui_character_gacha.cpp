#include "screens/collection/ui_character_gacha.h"

#include "engine/game_object.h"

namespace vanguard {

UICharacterGacha& UICharacterGacha::Create(GameObject& parent) {
  GameObject& root = GameObject::Create("UICharacterGacha", &parent);
  return root.AddComponent<UICharacterGacha>();
}

}  // namespace vanguard
