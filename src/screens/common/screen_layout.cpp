/*
 * Creates game objects with their rects, graphics and labels, and hands back the component or
 * object the caller goes on to configure. The larger shapes are put together from the smaller
 * ones: a button is an element with a touch-taking panel and a stretched caption, a badge an
 * element with a label. Nothing is remembered between calls, so the order matters only within a
 * tree: a parent has to exist before its children.
 */
#include "screens/common/screen_layout.h"

#include <utility>

#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "presentation/theme.h"
#include "presentation/ui_canvas_scaler.h"

namespace vanguard {

Canvas& ScreenLayout::CreateCanvas(std::string name, int32_t sortingOrder, GameObject* parent) {
  GameObject& object = GameObject::Create(std::move(name), parent);
  RectTransform& rect = object.AddComponent<RectTransform>();
  rect.SetSizeDelta(Canvas::designResolution);
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.SetSortingOrder(sortingOrder);
  // Screens that keep their content in a "Parent" panel get it pushed below a notch.
  object.AddComponent<UICanvasScaler>().pointType = CanvasPoint::Top;
  return canvas;
}

GameObject& ScreenLayout::CreateElement(std::string name, GameObject& parent, Vector2 position,
                                        Vector2 size) {
  GameObject& object = GameObject::Create(std::move(name), &parent);
  RectTransform& rect = object.AddComponent<RectTransform>();
  // Anchors and pivot stay at the RectTransform's defaults; a caller that wants another origin, as
  // ScrollList does, changes them afterwards.
  rect.SetAnchoredPosition(position);
  rect.SetSizeDelta(size);
  return object;
}

GameObject& ScreenLayout::CreateStretched(std::string name, GameObject& parent) {
  GameObject& object = GameObject::Create(std::move(name), &parent);
  RectTransform& rect = object.AddComponent<RectTransform>();
  // With the anchors on opposite corners of the parent, the size delta is the difference from the
  // parent's size, so zero fills it exactly.
  rect.SetAnchorMin(Vector2::zero());
  rect.SetAnchorMax(Vector2::one());
  rect.SetSizeDelta(Vector2::zero());
  return object;
}

Image& ScreenLayout::AddPanel(GameObject& element, Color color, bool blocksTouches) {
  Image& image = element.AddComponent<Image>();
  image.SetColor(color);
  image.SetRaycastTarget(blocksTouches);
  return image;
}

Text& ScreenLayout::AddLabel(GameObject& element, int32_t fontSize, Color color,
                             TextAnchor alignment) {
  Text& text = element.AddComponent<Text>();
  text.SetFontSize(fontSize);
  text.SetColor(color);
  text.SetAlignment(alignment);
  // A caption is stretched over the whole face of its button; as a raycast target it would lie in
  // front of the background that is meant to take the tap.
  text.SetRaycastTarget(false);
  return text;
}

Text& ScreenLayout::CreateLabel(GameObject& parent, std::string name, Vector2 position,
                                Vector2 size, int32_t fontSize, Color color, TextAnchor alignment) {
  return AddLabel(CreateElement(std::move(name), parent, position, size), fontSize, color,
                  alignment);
}

Button& ScreenLayout::CreateButton(GameObject& parent, std::string name, Vector2 position,
                                   Vector2 size, Color color, std::string caption,
                                   int32_t captionSize) {
  GameObject& object = CreateElement(std::move(name), parent, position, size);
  Image& background = AddPanel(object, color, true);
  Button& button = object.AddComponent<Button>();
  button.SetTargetGraphic(&background);
  // With an empty caption no "Text" child is made and captionSize has no effect.
  if (!caption.empty()) {
    GameObject& label = CreateStretched("Text", object);
    AddLabel(label, captionSize, kTheme.text.normal).SetText(std::move(caption));
  }
  return button;
}

GameObject& ScreenLayout::AddBadge(GameObject& button) {
  // The dot's line is taller than the dot: the box holds the whole line, its centre on the
  // button's corner.
  constexpr Vector2 kBox{32.0f, 40.0f};
  // This is the button's real size only while its anchors sit together, as CreateElement leaves
  // them. On a stretched button it would be zero, and the dot would land near the centre.
  const Vector2 size = button.GetComponent<RectTransform>()->sizeDelta();
  // The dot's centre is 10 units in from the corner on both axes: on a 240 x 88 button it sits at
  // (110, 34).
  GameObject& badge =
      CreateElement("Badge", button, {size.x / 2.0f - 10.0f, size.y / 2.0f - 10.0f}, kBox);
  AddLabel(badge, 24, kTheme.accent.badge).SetText("\u25CF");
  badge.SetActive(false);
  return badge;
}

}  // namespace vanguard
