#pragma once

#include <cstdint>
#include <string>

#include "engine/color.h"
#include "engine/ui/text.h"
#include "engine/vector2.h"
#include "presentation/theme.h"

namespace vanguard {

class Button;
class Canvas;
class GameObject;
class Image;

// The few shapes the play screens build their widget trees from, in the units of the
// 750 x 1334 portrait design canvas.
class ScreenLayout final {
 public:
  ScreenLayout() = delete;

  // A root object with a screen canvas drawn at `sortingOrder` (higher is on top), fitted
  // to the device by a UICanvasScaler that keeps its "Parent" panel clear of a top notch.
  static Canvas& CreateCanvas(std::string name, int32_t sortingOrder, GameObject* parent = nullptr);
  // An element of `size` whose centre sits `position` away from the centre of its parent.
  static GameObject& CreateElement(std::string name, GameObject& parent, Vector2 position,
                                   Vector2 size);
  // An element that fills its parent.
  static GameObject& CreateStretched(std::string name, GameObject& parent);
  // A plain coloured panel; `blocksTouches` makes it swallow the taps on it.
  static Image& AddPanel(GameObject& element, Color color, bool blocksTouches);
  // A label that never takes touches and shows its text as it stands.
  static Text& AddLabel(GameObject& element, int32_t fontSize, Color color,
                        TextAnchor alignment = TextAnchor::MiddleCenter);
  // A label of `size` centred `position` away from its parent's centre.
  static Text& CreateLabel(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                           int32_t fontSize, Color color = kTheme.text.normal,
                           TextAnchor alignment = TextAnchor::MiddleCenter);
  // A rounded button of `color` with a centred white caption (a word or an icon glyph);
  // with no caption the caller lays out its face.
  static Button& CreateButton(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                              Color color, std::string caption = {}, int32_t captionSize = 30);
  // A red dot on the upper right corner of `button`, hidden until something lights it.
  static GameObject& AddBadge(GameObject& button);
};

}  // namespace vanguard
