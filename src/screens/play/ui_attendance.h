#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class UIAttendanceCell;

// The daily attendance rewards: one claim per server day, always the first unclaimed
// reward. Missed days are not lost, and after the last reward the list does not start over.
class UIAttendance final : public Component {
 public:
  static constexpr int32_t columnCount = 5;

  // Builds the popup, hidden, as a full-screen child of `parent` with `cellCount` day cells
  // (at least as many as the rewards to be shown).
  static UIAttendance& Create(GameObject& parent, int32_t cellCount);

  void Show();
  void OnClickCloseButton();
  bool BackButtonClicked();

  std::vector<UIAttendanceCell*> cells;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription closeClicked_;
};

}  // namespace vanguard
