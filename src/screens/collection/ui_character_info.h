#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class ScrollView;
class UICharacterDetails;
class UICharacterInfoCell;
class UICharacterPartySlot;
struct CharacterData;
struct CharacterInfo;

// The hero screen: every hero of the game, owned or not, in the record's hero order,
// with gold level-ups, joining and leaving the battle party and the way into a hero's
// details; above the list, the party slots show the heroes fighting now.
class UICharacterInfo final : public Component {
 public:
  static constexpr int32_t partySlotCount = 5;

  // Builds the screen, hidden, as a full-screen child of `parent` (the main screen's
  // canvas) with the hero details screen over it, makes its rows, registers it as the
  // main screen's "characterInfo" screen while it lives and answers its component.
  static UICharacterInfo& Create(GameObject& parent);

  // Makes one row per hero definition, once.
  void Initialize();
  void Show();
  bool BackButtonClicked();
  void OnClickClose();
  void Refresh();
  void UpdatePartySlots();

  void joinEvent(CharacterInfo& info, const CharacterData& data);
  void outGameEvent(CharacterInfo& info, const CharacterData& data);
  void levelUpEvent(CharacterInfo& info, const CharacterData& data);
  void InfoEvent(CharacterInfo& info, const CharacterData& data);
  // A free party slot was tapped: scrolls the list to the first owned hero on the bench,
  // or says that every owned hero is fighting already.
  void AddEvent();

  UICharacterDetails* details = nullptr;
  ScrollView* scrollView = nullptr;
  std::vector<UICharacterPartySlot*> partySlots;
  std::vector<UICharacterInfoCell*> cells;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription closeClicked_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
