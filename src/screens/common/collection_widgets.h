#pragma once

#include <cstdint>
#include <string>

#include "engine/color.h"
#include "engine/ui/text.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "presentation/theme.h"

namespace vanguard {

class Button;
class GameObject;
struct CharacterData;
struct CharacterInfo;

// The pieces the hero list and its party slots are built from, beside ScreenLayout's
// shapes: captioned buttons, placed labels and the hero model shown inside a screen.
class CollectionWidgets final {
 public:
  CollectionWidgets() = delete;

  // A rounded button of `color` with a centred caption (a word or an icon glyph); with no
  // caption the caller lays out its face.
  static Button& CreateButton(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                              Color color, std::string caption, int32_t captionSize = 26);
  // A label of `size` centred `position` away from its parent's centre.
  static Text& CreateLabel(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                           int32_t fontSize, Color color = kTheme.text.normal,
                           TextAnchor alignment = TextAnchor::MiddleCenter);

  // A copy of the hero's battle model under `anchor`, on the anchor's drawing layer, at
  // its origin, standing idle; the caller owns it and destroys it. Null when the scene
  // has no model templates or the world is not presented. The window draws no world
  // sprite under an interface element, so a screen shows the hero's face beside it
  // rather than drawing the figure twice.
  static GameObject* CreateHeroModel(GameObject& anchor, const CharacterInfo& info,
                                     const CharacterData& data);
  // As above, then given `localScale`.
  static GameObject* CreateHeroModel(GameObject& anchor, const CharacterInfo& info,
                                     const CharacterData& data, Vector3 localScale);
  // Destroys the model, if any, and forgets it.
  static void DestroyModel(GameObject*& model);
};

}  // namespace vanguard
