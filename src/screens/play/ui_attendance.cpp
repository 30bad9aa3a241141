/*
 * Builds a full-screen popup with a grid of day cells once, then refills the same cells on every
 * Show. Show sets the record's claim count and last claim time against the server day to find the
 * one cell that can be claimed, and gives each filled cell a callback that runs Show again after a
 * claim. The rest hangs on the object's active state: enabling plays the popup sound and registers
 * the back-button action, disabling removes it, so closing only has to deactivate the object.
 */
#include "screens/play/ui_attendance.h"

#include <cstddef>

#include "definitions/attendance_data.h"
#include "definitions/enums.h"
#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_attendance_cell.h"

namespace vanguard {
namespace {

// The width is fixed while the height follows the rows, so a wider cell or another column must
// still fit into it.
constexpr float boxWidth = 720.0f;
constexpr float cellGap = 6.0f;
constexpr float attendanceHeaderHeight = 70.0f;
constexpr float footerHeight = 120.0f;

}  // namespace

UIAttendance& UIAttendance::Create(GameObject& parent, int32_t cellCount) {
  GameObject& root = ScreenLayout::CreateStretched("UIAttendance", parent);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UIAttendance& popup = root.AddComponent<UIAttendance>();

  // Rounds up: 28 cells give (28 + 4) / 5 = 6 rows, 25 give exactly 5.
  const int32_t rows = (cellCount + columnCount - 1) / columnCount;
  const Vector2 pitch{UIAttendanceCell::cellSize.x + cellGap,
                      UIAttendanceCell::cellSize.y + cellGap};
  const float gridHeight = static_cast<float>(rows) * pitch.y;
  const float boxHeight = attendanceHeaderHeight + gridHeight + footerHeight;
  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, {boxWidth, boxHeight});
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);

  // Rows from the top, days left to right.
  const float top = boxHeight / 2.0f - attendanceHeaderHeight - pitch.y / 2.0f;
  // Centre of the first column. With five columns it lies two pitches left of the middle, so the
  // columns sit at -2 to 2 pitches.
  const float left = -static_cast<float>(columnCount - 1) * pitch.x / 2.0f;
  for (int32_t i = 0; i < cellCount; ++i) {
    // Cell 7, for example, is in column 2 and row 1: horizontally centred, one pitch below the top
    // row.
    const Vector2 position{left + static_cast<float>(i % columnCount) * pitch.x,
                           top - static_cast<float>(i / columnCount) * pitch.y};
    // The order matters: Show takes the index in `cells` as the index of the reward.
    popup.cells.push_back(&UIAttendanceCell::Create(box, position));
  }

  GameObject& close = ScreenLayout::CreateElement(
      "ButtonClose", box, {0.0f, -boxHeight / 2.0f + footerHeight / 2.0f}, {260.0f, 84.0f});
  Image& closeBackground = ScreenLayout::AddPanel(close, kTheme.button.primary, true);
  Button& button = close.AddComponent<Button>();
  button.SetTargetGraphic(&closeBackground);
  GameObject& caption = ScreenLayout::CreateStretched("Text", close);
  ScreenLayout::AddLabel(caption, 32, kTheme.text.normal).SetText(Localize("ui.okay"));
  popup.closeClicked_ = button.onClick.Subscribe([&popup] { popup.OnClickCloseButton(); });

  root.SetActive(false);
  return popup;
}

void UIAttendance::Show() {
  gameObject().SetActive(true);
  const AttendanceData& data = GameDefinitions::Shared().Attendance();
  UserData& user = UserData::Instance();
  // One claim per server day: the last claim must lie before the start of today.
  const bool claimableToday =
      user.LastAttendanceReceivedTime() < ServerTime::Current().BeforeResetTime();
  // Also the index of the next reward. With 3 claimed, days 1 to 3 are cleared and day 4 is the
  // only candidate for today. Once it equals the number of rewards, no filled cell matches and
  // nothing can be claimed.
  const int32_t claimed = user.Attendance();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    UIAttendanceCell& cell = *cells[i];
    // The grid is built before the rewards are read, so it may have cells to spare; those are
    // hidden.
    if (i >= data.rewards.size()) {
      cell.gameObject().SetActive(false);
      continue;
    }
    const auto index = static_cast<int32_t>(i);
    cell.SetData(index + 1, data.rewards[i], index < claimed, claimableToday && index == claimed,
                 [this] { Show(); });
    cell.gameObject().SetActive(true);
  }
}

void UIAttendance::OnClickCloseButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
}

// Closes like the button does, but without the button sound.
bool UIAttendance::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

void UIAttendance::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  EscapeAction::Instance().AddEscapeAction({this, &UIAttendance::BackButtonClicked});
}

void UIAttendance::OnDisable() {
  // At shutdown the EscapeAction may be gone before this popup, hence the check. The pair has to
  // match the one given in OnEnable for the entry to be found.
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UIAttendance::BackButtonClicked});
}

}  // namespace vanguard
