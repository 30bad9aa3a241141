#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class Image;
class ScrollView;
class Text;
class UICharacterGacha;
class UICharacterGachaResultCell;
struct CharacterData;
struct CharacterDropData;

// The summon result: draws the paid heroes one by one, credits each the moment it is
// drawn, and shows them behind covers until the player has uncovered every one.
class UICharacterGachaResult final : public Component {
 public:
  // Above the shop, which opens it, and below the toasts.
  static constexpr int32_t sortingOrder = 50;
  static constexpr int32_t columnCount = 4;
  static constexpr float singleScale = 1.35f;
  static constexpr float gridScale = 0.66f;

  // Builds the screen, hidden, on its own canvas at the root of the active scene, with
  // `cellCount` cells in the multi-hero grid (at least the largest multi-summon count).
  static UICharacterGachaResult& Create(int32_t cellCount);

  void PlayGacha(const CharacterDropData& drop);
  void OpenCell(int index);
  void OpenOneCell();
  void OnClickAllOpenButton();
  void OnClickClose();
  bool BackButtonClicked();
  // One hero of the drawn grade; null only when the content has no hero of that grade.
  static const CharacterData* GetRandomCharacter(const CharacterDropData& drop);
  // The grade the offer's weights draw (1 to 4).
  static int32_t GetRandomGrade(const CharacterDropData& drop);

  // Whether the draw routine is still handing out heroes.
  bool IsDrawing() const { return isDrawing_; }

  const CharacterDropData* currentData = nullptr;
  std::vector<UICharacterGachaResultCell*> cells;
  UICharacterGachaResultCell* cell = nullptr;
  GameObject* closeButton = nullptr;
  GameObject* objectAllOpenButton = nullptr;
  ScrollView* scrollView = nullptr;
  Text* textTitle = nullptr;
  // "Tap to reveal": shown while a drawn hero waits behind its cover.
  Text* textTapHint = nullptr;
  // Lit through the flash door when the rarest grade is uncovered.
  Image* imageFlash = nullptr;
  // The tab that made this screen and destroys it with itself; told when the screen goes
  // first (a scene unload takes its roots in no particular order).
  UICharacterGacha* owner = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Routine PlayGachaRoutine(int32_t count);
  // A hero drawn and credited, with what the player then holds of it.
  struct Drawn {
    const CharacterData* hero = nullptr;  // null when none could be drawn
    int32_t copies = 0;
    int32_t awaken = 0;
  };
  static Drawn DrawAndCredit(const CharacterDropData& drop);
  // Puts a drawn hero in a cell and shows it.
  static void Place(UICharacterGachaResultCell& target, const Drawn& drawn);
  // Opens cells the way a tap does; the rarest grade among those it uncovers gets its
  // moment (a flash and a sound), once however many there are.
  void Reveal(const std::vector<UICharacterGachaResultCell*>& opened);
  void RefreshTapHint();
  static float RevealDelay(const CharacterData* hero);
  bool AllCellsOpened() const;

  bool isDrawing_ = false;
  RoutineHandle routine_;
  std::vector<Subscription> clicks_;
};

}  // namespace vanguard
