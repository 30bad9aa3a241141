#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "definitions/enums.h"
#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class Text;

// The summary of every passive bonus the player has: one cell per stat and scope, six
// rows of twelve. It shows the totals as they were when it opened.
class UIBuff final : public Component {
 public:
  static constexpr int32_t rowCount = 6;
  static constexpr int32_t columnCount = 12;
  static constexpr int32_t cellCount = rowCount * columnCount;

  // Builds the popup, hidden, as a full-screen child of `parent`, and registers it as the
  // main screen's "buff" screen for as long as it lives.
  static UIBuff& Create(GameObject& parent);

  // The bonus shown in a cell: rows follow the stats, columns the total, the seven
  // classes and the four grades, in the order of the enumeration.
  static PassiveType CellType(int32_t row, int32_t column);
  // Its label's name, text + scope + stat ("textAllAttackPower", "textGrade3Regist").
  static std::string CellName(int32_t row, int32_t column);

  void Show();
  void Refresh();
  void OnClickClose();
  bool BackButtonClicked();

  // Row by row.
  std::array<Text*, cellCount> texts{};

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription closeClicked_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
