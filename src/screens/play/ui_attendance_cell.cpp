/*
 * Builds one day of the attendance grid, fills it from a reward and carries out the claim when its
 * face is tapped. SetData keeps the reward and the refresh callback and makes the button
 * interactable only for a claimable day; the click handler relies on that and does not test the
 * day again. A claim first advances the record, then has the popup redraw, and only then grants
 * the reward and starts its flight from the icon.
 */
#include "screens/play/ui_attendance_cell.h"

#include <string>
#include <utility>

#include "definitions/convert_type.h"
#include "definitions/game_definitions.h"
#include "definitions/treasure_data.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_currency_flight.h"

namespace vanguard {
namespace {

// Room under the icon for a reward's name on two lines.
constexpr float iconSize = 84.0f;

}  // namespace

UIAttendanceCell& UIAttendanceCell::Create(GameObject& parent, Vector2 position) {
  GameObject& root = ScreenLayout::CreateElement("UIAttendanceCell", parent, position, cellSize);
  UIAttendanceCell& cell = root.AddComponent<UIAttendanceCell>();

  // The highlight is a frame behind the cell's face, so it shows as a border.
  GameObject& focus = ScreenLayout::CreateStretched("ObjectFocus", root);
  ScreenLayout::AddPanel(focus, kTheme.accent.today, false);
  cell.objectFocus = &focus;
  // Eight units smaller in both directions and centred, which leaves a border of four on each side
  // for the highlight.
  GameObject& face = ScreenLayout::CreateElement("Face", root, {0.0f, 0.0f},
                                                 {cellSize.x - 8.0f, cellSize.y - 8.0f});
  Image& background = ScreenLayout::AddPanel(face, kTheme.surface.row, true);
  cell.button = &face.AddComponent<Button>();
  cell.button->SetTargetGraphic(&background);
  cell.getClicked_ = cell.button->onClick.Subscribe([&cell] { cell.OnClickGetButton(); });

  // The parts stack without overlapping: the day spans y 55 to 85, the icon -34 to 50 and the
  // count -84 to -34.
  GameObject& day = ScreenLayout::CreateElement("TextDay", face, {0.0f, 70.0f}, {124.0f, 30.0f});
  cell.textDay = &ScreenLayout::AddLabel(day, 22, kTheme.text.title);
  GameObject& icon =
      ScreenLayout::CreateElement("ImageIcon", face, {0.0f, 8.0f}, {iconSize, iconSize});
  cell.imageIcon = &icon.AddComponent<Image>();
  // The icon lies over the face, so it must not take the tap meant for the button.
  cell.imageIcon->SetRaycastTarget(false);
  cell.imageIcon->SetPreserveAspect(true);
  GameObject& count =
      ScreenLayout::CreateElement("TextCount", face, {0.0f, -59.0f}, {128.0f, 50.0f});
  cell.textCount = &ScreenLayout::AddLabel(count, 20, kTheme.text.normal);

  // Added after the other children of the face so that its shade and check mark lie over them. It
  // takes no touches itself.
  GameObject& cleared = ScreenLayout::CreateStretched("ObjectCleared", face);
  ScreenLayout::AddPanel(cleared, kTheme.surface.shadeSoft, false);
  GameObject& check = ScreenLayout::CreateStretched("Check", cleared);
  ScreenLayout::AddLabel(check, 64, kTheme.text.claimed).SetText("\u2714");
  cell.objectCleared = &cleared;
  return cell;
}

// Runs again on the same cell at every redraw, so each state is written both ways rather than only
// switched on.
void UIAttendanceCell::SetData(int32_t day, const GameReward& data, bool cleared, bool canReceive,
                               std::function<void()> onRefresh) {
  reward = data;
  refresh = std::move(onRefresh);
  textDay->SetText(TextFormat::Format(Localize("ui.attendanceday"), {int64_t{day}}));
  button->SetInteractable(canReceive);
  objectCleared->SetActive(cleared);
  objectFocus->SetActive(canReceive && !cleared);

  if (reward.type == RewardType::Treasure) {
    // The id may have no definition. The icon name then stays empty, and the label is blanked
    // instead of being looked up.
    const TreasureData* treasure = GameDefinitions::Shared().FindTreasureData(reward.id);
    const std::string icon = treasure != nullptr ? treasure->icon : std::string();
    // The icon name doubles as the text key of the treasure's name; a treasure shows its name
    // where other rewards show an amount.
    textCount->SetText(icon.empty() ? std::string() : Localize(icon));
    SpriteMaster::SetImageSprite(*imageIcon, icon, iconSize);
  } else {
    // Without a SpriteMaster the picture is left as it was, but the amount is still written.
    if (SpriteMaster::instance != nullptr)
      SpriteMaster::instance->SetImageSprite(*imageIcon, ConvertType::GetCostType(reward.type),
                                             iconSize);
    textCount->SetText(TextFormat::Format("{0:n0}", {int64_t{reward.count}}));
  }
}

void UIAttendanceCell::OnClickGetButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  UserData& user = UserData::Instance();
  // Count and time must both be set before the refresh, since Show reads them. Going from 3 to 4
  // marks day 4 as cleared, and the new time keeps day 5 closed until the next reset.
  user.SetAttendance(user.Attendance() + 1);
  user.SetLastAttendanceReceivedTime(ServerTime::Current().Time());
  // The popup redraws first, so that this very cell is no longer claimable while the
  // reward's events run.
  const GameReward granted = reward;
  // The redraw calls SetData on this cell too and assigns `reward` anew, so everything below reads
  // the copy.
  if (refresh) refresh();

  if (granted.type == RewardType::Treasure) {
    const auto& owned = user.TreasureInfoDict();
    const auto found = owned.find(granted.id);
    // At its maximum level the treasure is used up without effect; AddTreasure keeps that.
    if (found == owned.end()) {
      Debug::LogWarning("attendance reward names an unknown treasure " +
                        std::to_string(granted.id));
      return;
    }
    // Noted beforehand because AddTreasure works on this same entry.
    const int32_t before = found->second->level;
    user.AddTreasure(*found->second);
    // The flight is shown only when the level rose; a treasure already at its maximum keeps its
    // level and nothing flies.
    if (found->second->level > before)
      UICurrencyFlight::FlyTreasure(imageIcon->sprite(), *imageIcon->rectTransform());
    return;
  }
  // The same conversion picks the icon in SetData, so the currency added is the one the cell
  // showed.
  const CostType type = ConvertType::GetCostType(granted.type);
  user.AddCost(type, granted.count);
  UICurrencyFlight::Fly(type, *imageIcon->rectTransform());
}

}  // namespace vanguard
