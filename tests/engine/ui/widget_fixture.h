#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace vanguard {

// A world with one full-screen canvas, and shorthands for placing elements in it.
class WidgetTest : public ::testing::Test {
 protected:
  struct Placement {
    Vector2 position;
    Vector2 size{100.0f, 100.0f};
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
  };

  // Anchored at the canvas's lower-left corner with its own lower-left corner, so that
  // the position is where the element's rectangle starts in canvas units.
  static Placement At(float x, float y, float width, float height) {
    return {{x, y}, {width, height}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
  }

  static GameObject& Element(const std::string& name, GameObject* parent, Placement placement) {
    GameObject& object = GameObject::Create(name, parent);
    auto& rect = object.AddComponent<RectTransform>();
    rect.SetAnchoredPosition(placement.position);
    rect.SetSizeDelta(placement.size);
    rect.SetAnchorMin(placement.anchorMin);
    rect.SetAnchorMax(placement.anchorMax);
    rect.SetPivot(placement.pivot);
    return object;
  }

  static GameObject& MakeCanvas(const std::string& name, int32_t order = 0) {
    GameObject& object = Element(name, nullptr, {});
    object.AddComponent<Canvas>().SetSortingOrder(order);
    return object;
  }

  // An image with a button on it, the image as the button's target.
  static Button& MakeButton(const std::string& name, GameObject* parent, Placement placement) {
    GameObject& object = Element(name, parent, placement);
    auto& image = object.AddComponent<Image>();
    auto& button = object.AddComponent<Button>();
    button.SetTargetGraphic(&image);
    return button;
  }

  EventSystem& events() { return EventSystem::Current(); }

  World world;
  GameObject& canvas = MakeCanvas("Canvas");
};

}  // namespace vanguard
