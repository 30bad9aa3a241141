#pragma once

#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

class Button;
class GameObject;
class GradeMark;
class Image;
class Text;
struct CharacterData;

// One summoned hero on the result screen, hidden behind a cover until the player taps
// it away.
class UICharacterGachaResultCell final : public Component {
 public:
  // The cell's own size; the grid and the single layout scale it.
  static constexpr Vector2 cellSize{256.0f, 346.0f};
  // How far the cover flies off: up from the first row, down from the others, so it
  // never crosses the rest of the grid on its way out.
  static constexpr float coverTravel = 500.0f;
  static constexpr float coverSeconds = 0.3f;

  // Builds the cell, hidden, centred `position` away from the centre of `parent`.
  static UICharacterGachaResultCell& Create(GameObject& parent, Vector2 position, float scale,
                                            bool isFirstLine);

  void SetCell(const CharacterData& characterData);
  void Open();
  bool IsOpened() const { return isOpened; }
  // Leaves the cell hidden and empty for a draw that does not reach it; with no hero
  // behind it there is nothing to uncover, so it counts as opened.
  void Clear();

  GameObject* parent = nullptr;
  Text* textName = nullptr;
  Image* imageGrade = nullptr;
  Image* imageBackGlow = nullptr;
  Image* imageClass = nullptr;
  Image* imageClassType = nullptr;
  // The grade by shape, beside the glow and background of its colour.
  GradeMark* gradeMark = nullptr;
  Image* imageFront = nullptr;
  Button* button = nullptr;
  bool isFirstLine = false;
  const CharacterData* data = nullptr;
  GameObject* model = nullptr;
  bool isOpened = false;

 private:
  void DestroyModel();
  void CoverHero();
};

}  // namespace vanguard
