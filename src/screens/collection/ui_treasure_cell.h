#pragma once

#include <cstdint>
#include <functional>

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/vector2.h"

namespace vanguard {

class Button;
class GameObject;
class GradeMark;
class Image;
class Text;
struct TreasureData;
struct TreasureInfo;

// One treasure in the treasure grid: its picture on its grade's background, dimmed while
// it is not obtained, its level, and the frame that marks the selection.
class UITreasureCell final : public Component {
 public:
  using SelectedEvent =
      std::function<void(int32_t index, TreasureInfo& info, const TreasureData& data)>;

  static constexpr Vector2 cellSize{160.0f, 200.0f};
  // The longer side of a treasure's picture, in the grid and in the detail panel alike.
  static constexpr float iconSize = 150.0f;

  // Builds a cell, hidden until it is given a treasure, under `parent` with its top edge
  // centred `position` below the parent's top edge.
  static UITreasureCell& Create(GameObject& parent, Vector2 position);

  // Draws a treasure at its current level on a background, an icon, a level text and its
  // grade's mark; the detail panel of the screen draws with the same rule.
  static void DrawTreasure(Image& background, Image& icon, Text& level, GradeMark& mark,
                           const TreasureInfo& info, const TreasureData& data);

  void SetTreasure(int32_t cellIndex, TreasureInfo& treasure, const TreasureData& definition,
                   SelectedEvent onSelected);
  void OnSelectCell();
  void SetSelected(bool selected);
  void Refresh(bool isSelected);

  Image* imageBackground = nullptr;
  GradeMark* gradeMark = nullptr;
  Image* imageIcon = nullptr;
  Image* imageSelected = nullptr;
  Text* textLevel = nullptr;
  Button* button = nullptr;
  SelectedEvent selectedEvent;
  TreasureInfo* info = nullptr;
  const TreasureData* data = nullptr;
  int32_t index = 0;

 private:
  void Draw();

  Subscription clicked_;
};

}  // namespace vanguard
