#pragma once

#include <cstddef>
#include <string>

#include "engine/color.h"
#include "engine/vector2.h"

namespace vanguard {

class GameObject;
class ScrollView;

// A list that scrolls up and down: rows of one height, the first at the top, on a
// content element that hangs from the top of the view and grows with the rows.
class ScrollList final {
 public:
  ScrollList() = delete;

  // The view, `size` and centred `position` away from its parent's centre, on a panel
  // of `color` that takes the drags landing between the rows.
  static ScrollView& Create(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                            Color color);
  // Puts `row` (made under the view's content) at place `index`, `pitch` apart.
  static void PlaceRow(GameObject& row, std::size_t index, float pitch);
  // Sizes the content to hold `count` rows.
  static void Fit(ScrollView& view, std::size_t count, float pitch);

  // Space above the first row and below the last.
  static constexpr float padding = 8.0f;
};

}  // namespace vanguard
