#pragma once

#include <cstdint>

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
  // The rarest grade's card swells and settles after its cover is gone, and its banner
  // pops: the reveal lasts this much longer than the others.
  static constexpr float rareRevealSeconds = 0.9f;
  static constexpr float rareSwell = 1.12f;

  // Builds the cell, hidden, centred `position` away from the centre of `parent`.
  static UICharacterGachaResultCell& Create(GameObject& parent, Vector2 position, float scale,
                                            bool isFirstLine);

  void SetCell(const CharacterData& characterData);
  // Under the cover beside the hero: new or a duplicate, and the copies it now has toward
  // its next awakening (`copies` in total after this draw, `awaken` steps taken).
  void ShowCopies(int32_t copies, int32_t awaken);
  void Open();
  // Whether the hero is of the rarest grade, the one whose reveal is a moment.
  bool IsRarest() const;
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
  Text* textMarker = nullptr;
  Text* textCopies = nullptr;
  // Across the rarest grade's card once it is uncovered.
  GameObject* objectRareBanner = nullptr;
  Button* button = nullptr;
  bool isFirstLine = false;
  const CharacterData* data = nullptr;
  GameObject* model = nullptr;
  bool isOpened = false;
  // The size the layout gave the card; the rarest reveal swells from it and back.
  float scale = 1.0f;

 private:
  void DestroyModel();
  void PlayRareReveal();
  void CoverHero();
};

}  // namespace vanguard
