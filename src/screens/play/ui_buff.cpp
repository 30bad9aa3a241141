#include "screens/play/ui_buff.h"

#include <string_view>

#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "progress/passive_master.h"
#include "screens/play/escape_action.h"
#include "screens/play/screen_layout.h"
#include "screens/play/screen_openers.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

constexpr std::string_view statNames[UIBuff::rowCount] = {
    "AttackPower", "AttackSpeed", "CriticalChance", "CriticalDamage", "MoveSpeed", "Regist"};
constexpr std::string_view scopeNames[UIBuff::columnCount] = {
    "All",   "Fighter", "Knight", "Witch",  "Archer", "Priest",
    "Theif", "Lancer",  "Grade1", "Grade2", "Grade3", "Grade4"};

constexpr Vector2 boxSize{720.0f, 1000.0f};
constexpr float cellWidth = 52.0f;
constexpr float cellHeight = 120.0f;
constexpr float headerWidth = 92.0f;

}  // namespace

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
  ScreenLayout::AddPanel(root, Color(0.0f, 0.0f, 0.0f, 0.6f), true);
  UIBuff& popup = root.AddComponent<UIBuff>();
  ScreenOpeners::Register(std::string(UIMain::buffScreen), [&popup] { popup.Show(); });

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, boxSize);
  ScreenLayout::AddPanel(box, Color(0.16f, 0.17f, 0.22f, 1.0f), true);
  const float left = -boxSize.x / 2.0f + headerWidth;
  const float top = boxSize.y / 2.0f - 150.0f;
  for (int32_t row = 0; row < rowCount; ++row) {
    const float y = top - static_cast<float>(row) * (cellHeight + 10.0f);
    GameObject& header =
        ScreenLayout::CreateElement(std::string(statNames[row]), box,
                                    {left - headerWidth / 2.0f, y}, {headerWidth, cellHeight});
    ScreenLayout::AddLabel(header, 16, Color(1.0f, 0.86f, 0.45f, 1.0f))
        .SetText(std::string(statNames[row]));
    for (int32_t column = 0; column < columnCount; ++column) {
      const float x = left + (static_cast<float>(column) + 0.5f) * cellWidth;
      GameObject& cell =
          ScreenLayout::CreateElement(CellName(row, column), box, {x, y}, {cellWidth, cellHeight});
      popup.texts[static_cast<size_t>(row * columnCount + column)] =
          &ScreenLayout::AddLabel(cell, 16, Color::white());
    }
  }

  GameObject& close =
      ScreenLayout::CreateElement("Close", box, {0.0f, -boxSize.y / 2.0f + 70.0f}, {240.0f, 88.0f});
  Image& closeBackground = ScreenLayout::AddPanel(close, Color(0.45f, 0.45f, 0.5f, 1.0f), true);
  Button& closeButton = close.AddComponent<Button>();
  closeButton.SetTargetGraphic(&closeBackground);
  GameObject& caption = ScreenLayout::CreateStretched("Text", close);
  ScreenLayout::AddLabel(caption, 32, Color::white()).SetText("X");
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
  EscapeAction::Instance().AddEscapeAction({this, &UIBuff::BackButtonClicked});
  Refresh();
}

void UIBuff::OnDisable() {
  // At teardown the stack may be gone before the popup.
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UIBuff::BackButtonClicked});
}

// The opener points at this screen, so it goes with the screen, shown or never shown.
UIBuff::~UIBuff() {
  ScreenOpeners::Unregister(UIMain::buffScreen);
}

}  // namespace vanguard
