/*
 * Lays out three timed-buff buttons in a row and passes the MainScreenBuffs calls on to them; the
 * timers, switches and videos stay with the buttons. The row's own work is listening for pass
 * changes, from OnEnable to OnDisable. Create sets the three pointers before showing the row, and
 * the forwarding methods use them unchecked.
 */
#include "screens/play/ui_buff_buttons.h"

#include <array>

#include "engine/game_object.h"
#include "screens/common/screen_layout.h"
#include "screens/play/timed_buff.h"
#include "screens/play/ui_buff_button.h"

namespace vanguard {
namespace {

constexpr Vector2 rowSize{420.0f, 130.0f};
// Buttons 120 wide and 140 apart leave gaps of 20; the outer two reach 200 from the centre, inside
// the row's half width of 210.
constexpr Vector2 buttonStep{140.0f, 0.0f};

}  // namespace

UIBuffButtons& UIBuffButtons::Create(GameObject& parent, Vector2 position, bool followPasses) {
  GameObject& root = ScreenLayout::CreateElement("BuffButtons", parent, position, rowSize);
  // Held inactive until it is put together, so that its first OnEnable sees the setting.
  root.SetActive(false);
  UIBuffButtons& self = root.AddComponent<UIBuffButtons>();
  self.followPasses = followPasses;
  self.gameSpeed =
      &UIBuffButton::Create(root, TimedBuff::GameSpeed(), "GameSpeedBuff", {-buttonStep.x, 0.0f},
                            "⏩", "x1.3", "ui.buffhint.gamespeed");
  // The boss's own mark, as on the stage's health bar.
  self.autoBoss = &UIBuffButton::Create(root, TimedBuff::AutoBoss(), "AutoBossBuff", {0.0f, 0.0f},
                                        "👹", "AUTO", "ui.buffhint.autoboss");
  self.power = &UIBuffButton::Create(root, TimedBuff::Power(), "PowerBuff", buttonStep, "⚔️",
                                     "x2", "ui.buffhint.power");
  root.SetActive(true);
  return self;
}

void UIBuffButtons::InitializeBuffs() {
  UpdateGameSpeedBuff();
  UpdateAutoBossBuff();
  UpdatePowerBuff();
}

void UIBuffButtons::UpdateGameSpeedBuff() {
  gameSpeed->UpdateBuff();
}

void UIBuffButtons::UpdateAutoBossBuff() {
  autoBoss->UpdateBuff();
}

void UIBuffButtons::UpdatePowerBuff() {
  power->UpdateBuff();
}

void UIBuffButtons::OnClickGameSpeedBuff() {
  gameSpeed->OnClick();
}

void UIBuffButtons::OnClickAutoBossBuff() {
  autoBoss->OnClick();
}

void UIBuffButtons::OnClickPowerBuff() {
  power->OnClick();
}

void UIBuffButtons::OnEnable() {
  // Nothing is refreshed here for passes that changed while the row was hidden: each button
  // updates itself in its own OnEnable.
  if (!followPasses) return;
  const std::array<UIBuffButton*, 3> buttons{gameSpeed, autoBoss, power};
  for (UIBuffButton* button : buttons) {
    passChanged_.Add(button->buff->passChanged.Subscribe([button] { button->UpdateBuff(); }));
  }
}

void UIBuffButtons::OnDisable() {
  // Without this, each new showing would add another set of handlers.
  passChanged_.Clear();
}

}  // namespace vanguard
