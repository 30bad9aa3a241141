/*
 * Builds a popup table of passive bonuses once, hidden, and fills it again on each opening. Show
 * only activates the object; OnEnable then plays the sound, joins the escape stack and calls
 * Refresh. Both ways of closing deactivate it, so OnDisable can leave the stack. A row and column
 * pair ties everything together: it picks the passive type, the label's name and the slot in
 * texts, so the layout and Refresh must number cells alike.
 */
#include "screens/play/ui_buff.h"

#include <string_view>

#include "definitions/character_value.h"
#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/passive_master.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"

namespace vanguard {
namespace {

// Row order has to match statKeys and the blocks of PassiveType, because CellType finds a cell by
// arithmetic alone; reordering only one of them puts values under the wrong caption.
constexpr std::string_view statNames[UIBuff::rowCount] = {
    "AttackPower", "AttackSpeed", "CriticalChance", "CriticalDamage", "MoveSpeed", "Regist"};
constexpr std::string_view scopeNames[UIBuff::columnCount] = {
    "All",   "Fighter", "Knight", "Witch",  "Archer", "Priest",
    "Theif", "Lancer",  "Grade1", "Grade2", "Grade3", "Grade4"};

// The captions of the rows, in their order.
constexpr std::string_view statKeys[UIBuff::rowCount] = {
    "ui.buff.attackpower",    "ui.buff.attackspeed", "ui.buff.criticalchance",
    "ui.buff.criticaldamage", "ui.buff.movespeed",   "ui.buff.regist"};

// Twelve scopes do not fit across a portrait screen with their names and totals as wide
// as "1234.57%", so the table is wrapped after its sixth column into a second band of the
// same six rows.
constexpr int32_t bandColumns = UIBuff::columnCount / 2;
// Column 0 is the total and the classes follow it, so with seven classes the grades start at 8,
// where "Grade1" stands in scopeNames.
constexpr int32_t firstGradeColumn = 1 + CharacterValue::ClassCount;

constexpr Vector2 boxSize{720.0f, 1100.0f};
constexpr float margin = 16.0f;
constexpr float titleHeight = 110.0f;
constexpr float captionWidth = 140.0f;
constexpr float captionInset = 12.0f;
constexpr float headerHeight = 56.0f;
constexpr float rowHeight = 60.0f;
constexpr float bandGap = 24.0f;
constexpr int32_t captionSize = 20;
constexpr int32_t scopeSize = 18;
constexpr int32_t cellSize = 20;

// Turns columns back into class values from 0 and grades from 1: column 3 asks for class 2, column
// 9 for grade 9 - 8 + 1 = 2.
std::string ScopeCaption(int32_t column) {
  if (column == 0) return Localize("ui.buff.all");
  if (column < firstGradeColumn)
    return CommonLogic::GetClassString(static_cast<ClassType>(column - 1));
  return CommonLogic::GetGradeString(column - firstGradeColumn + 1);
}

}  // namespace

// Relies on the enumeration running without gaps from AttackRate_Total, twelve scopes per stat:
// row 2, column 3 is 2 * 12 + 3 = 27 places after it. The arguments are not checked against the
// table's size.
PassiveType UIBuff::CellType(int32_t row, int32_t column) {
  return static_cast<PassiveType>(static_cast<int32_t>(PassiveType::AttackRate_Total) +
                                  row * columnCount + column);
}

std::string UIBuff::CellName(int32_t row, int32_t column) {
  return "text" + std::string(scopeNames[column]) + std::string(statNames[row]);
}

UIBuff& UIBuff::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIBuff", parent);
  // Hidden before its component comes, so that showing it is what first runs OnEnable.
  root.SetActive(false);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UIBuff& popup = root.AddComponent<UIBuff>();
  popup.opener_ =
      ScreenOpeners::Register(std::string(ScreenNames::buffScreen), [&popup] { popup.Show(); });

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, boxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  ScreenLayout::CreateLabel(box, "Title", {0.0f, boxSize.y / 2.0f - titleHeight / 2.0f},
                            {boxSize.x - 2.0f * margin, titleHeight}, 40, kTheme.text.title)
      .SetText(Localize("ui.buff.title"));

  const Vector2 bandSize{boxSize.x - 2.0f * margin,
                         headerHeight + static_cast<float>(rowCount) * rowHeight};
  // Positions in a band are measured from its centre: the 688-wide band starts at -344, and the
  // captions' 140 leave the cells from -204 on, 548 units in all.
  const float tableLeft = -bandSize.x / 2.0f + captionWidth;
  const float tableWidth = bandSize.x - captionWidth;
  // Bands are stacked downward from under the title. The first spans 440 to 24, the gap of 24
  // brings the next top to 0, and the second ends at -416, above the close button's top edge at
  // -436.
  float top = boxSize.y / 2.0f - titleHeight;
  for (int32_t first = 0; first < columnCount; first += bandColumns) {
    const int32_t end = first + bandColumns;
    GameObject& band = ScreenLayout::CreateElement("Band" + std::string(scopeNames[first]), box,
                                                   {0.0f, top - bandSize.y / 2.0f}, bandSize);
    ScreenLayout::AddPanel(band, kTheme.surface.panel, false);
    const float cellWidth = tableWidth / static_cast<float>(end - first);
    const auto columnX = [&](int32_t column) {
      // The half puts the label in the middle of its cell; subtracting first starts the count over
      // in the second band, so columns 0 and 6 share one x.
      return tableLeft + (static_cast<float>(column - first) + 0.5f) * cellWidth;
    };
    const float headerY = bandSize.y / 2.0f - headerHeight / 2.0f;
    for (int32_t column = first; column < end; ++column) {
      ScreenLayout::CreateLabel(band, "Caption" + std::string(scopeNames[column]),
                                {columnX(column), headerY}, {cellWidth, headerHeight}, scopeSize,
                                kTheme.text.title)
          .SetText(ScopeCaption(column));
    }
    for (int32_t row = 0; row < rowCount; ++row) {
      const float y = headerY - headerHeight / 2.0f - (static_cast<float>(row) + 0.5f) * rowHeight;
      // Kept clear of the band's edge and of the first cell.
      ScreenLayout::CreateLabel(band, "Caption" + std::string(statNames[row]),
                                {tableLeft - captionWidth / 2.0f, y},
                                {captionWidth - 2.0f * captionInset, rowHeight}, captionSize,
                                kTheme.text.title, TextAnchor::MiddleLeft)
          .SetText(Localize(statKeys[row]));
      for (int32_t column = first; column < end; ++column) {
        GameObject& cell = ScreenLayout::CreateElement(
            CellName(row, column), band, {columnX(column), y}, {cellWidth, rowHeight});
        // Cells are built band by band, not in row order, hence the slot is worked out from row
        // and column. Refresh writes through every slot without a null check, so all 72 must be
        // filled here.
        popup.texts[static_cast<size_t>(row * columnCount + column)] =
            &ScreenLayout::AddLabel(cell, cellSize, kTheme.text.normal);
      }
    }
    top -= bandSize.y + bandGap;
  }

  GameObject& close =
      ScreenLayout::CreateElement("Close", box, {0.0f, -boxSize.y / 2.0f + 70.0f}, {240.0f, 88.0f});
  Image& closeBackground = ScreenLayout::AddPanel(close, kTheme.button.neutral, true);
  Button& closeButton = close.AddComponent<Button>();
  closeButton.SetTargetGraphic(&closeBackground);
  GameObject& caption = ScreenLayout::CreateStretched("Text", close);
  ScreenLayout::AddLabel(caption, 32, kTheme.text.normal).SetText("X");
  popup.closeClicked_ = closeButton.onClick.Subscribe([&popup] { popup.OnClickClose(); });

  return popup;
}

void UIBuff::Show() {
  gameObject().SetActive(true);
}

void UIBuff::Refresh() {
  for (int32_t row = 0; row < rowCount; ++row) {
    for (int32_t column = 0; column < columnCount; ++column) {
      const PassiveType type = CellType(row, column);
      // With no PassiveMaster the cells are written as zero instead of keeping older text.
      const float value =
          PassiveMaster::instance != nullptr ? PassiveMaster::instance->GetBuffValue(type) : 0.0f;
      texts[static_cast<size_t>(row * columnCount + column)]->SetText(
          CommonLogic::GetBuffString(type, value));
    }
  }
}

void UIBuff::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
}

bool UIBuff::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

void UIBuff::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  // OnDisable hands over the same object and method pair to take this entry off again.
  EscapeAction::Instance().AddEscapeAction({this, &UIBuff::BackButtonClicked});
  Refresh();
}

void UIBuff::OnDisable() {
  // At teardown the stack may be gone before the popup.
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UIBuff::BackButtonClicked});
}

}  // namespace vanguard
