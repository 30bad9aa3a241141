/*
 * Shows one summon offer with its price and sells it. Create builds the cell asleep, connects its
 * buttons, writes the offer's texts and only then wakes it. While awake, the cell watches the
 * balance of the currency the offer costs and recolours the price to match. A press on the buy
 * button pays through UserData and, if that succeeds, hands the offer to the shared result screen,
 * which does the drawing.
 */
#include "screens/collection/ui_character_gacha_cell.h"

#include "definitions/character_drop_data.h"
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
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/screen_layout.h"
#include "screens/common/ui_alert_popup.h"

namespace vanguard {

UICharacterGachaCell& UICharacterGachaCell::Create(GameObject& parent, Vector2 position,
                                                   const CharacterDropData& offer,
                                                   UICharacterGachaResult& result) {
  GameObject& root =
      ScreenLayout::CreateElement("UICharacterGachaCell", parent, position, cellSize);
  ScreenLayout::AddPanel(root, kTheme.surface.offerCard, false);
  // Built asleep: waking reads the offer and the price label.
  root.SetActive(false);
  UICharacterGachaCell& cell = root.AddComponent<UICharacterGachaCell>();
  cell.data = &offer;
  cell.resultView = &result;

  // The name has the whole width beside the buy button; the info button sits after the
  // shorter description line, clear of it.
  cell.textName =
      &CollectionWidgets::CreateLabel(root, "TextName", {-100.0f, 40.0f}, {460.0f, 60.0f}, 36,
                                      kTheme.text.title, TextAnchor::MiddleLeft);
  cell.textDescription =
      &CollectionWidgets::CreateLabel(root, "TextDescription", {-150.0f, -30.0f}, {360.0f, 50.0f},
                                      26, kTheme.text.caption, TextAnchor::MiddleLeft);
  // Measured from the cell's centre, the description ends at -150 + 180 = 30, this button spans 68
  // to 132, and the buy button starts at 240 - 95 = 145. Widening one of them eats into these
  // gaps.
  Button& info = CollectionWidgets::CreateButton(root, "ButtonInfo", {100.0f, -30.0f},
                                                 {64.0f, 64.0f}, kTheme.button.offerInfo, "?", 34);
  cell.infoClicked_ = info.onClick.Subscribe([&cell] { cell.OnClickInfo(); });

  Button& buy = CollectionWidgets::CreateButton(root, "ButtonGacha", {240.0f, 0.0f},
                                                {190.0f, 150.0f}, kTheme.button.buy, "", 26);
  GameObject& icon = ScreenLayout::CreateElement("ImageCost", buy.gameObject(), {0.0f, 22.0f},
                                                 {costIconSize, costIconSize});
  cell.imageCost = &icon.AddComponent<Image>();
  cell.imageCost->SetRaycastTarget(false);
  cell.imageCost->SetPreserveAspect(true);
  GameObject& well =
      ScreenLayout::CreateElement("PriceWell", buy.gameObject(), {0.0f, -50.0f}, {170.0f, 42.0f});
  // Under the price, so that the warning colour reads on the green.
  ScreenLayout::AddPanel(well, kTheme.surface.shadeSoft, false);
  cell.textPrice = &CollectionWidgets::CreateLabel(buy.gameObject(), "TextPrice", {0.0f, -50.0f},
                                                   {180.0f, 44.0f}, 30, kTheme.text.normal);
  cell.gachaClicked_ = buy.onClick.Subscribe([&cell] { cell.OnClickGacha(); });

  cell.ShowOffer();
  root.SetActive(true);
  return cell;
}

void UICharacterGachaCell::ShowOffer() {
  textName->SetText(Localize(data->nameKey));
  // "Summons 1 heroes" reads as a template: one hero has a sentence of its own.
  textDescription->SetText(
      TextFormat::Format(Localize(data->count == 1 ? "gacha.desc.count.one" : "gacha.desc.count"),
                         {int64_t{data->count}}));
  // Without a SpriteMaster the icon is left unset, but the texts are still written.
  if (SpriteMaster::instance != nullptr)
    SpriteMaster::instance->SetImageSprite(*imageCost, data->costType, costIconSize);
  textPrice->SetText(TextFormat::FormatNumber(data->price, "n0", TextFormat::CurrentCulture()));
}

void UICharacterGachaCell::RefreshPrice() {
  // Tests the same cost type and price that OnClickGacha passes to TryPay, so the two have to be
  // changed together.
  const bool enough = UserData::Instance().IsEnoughCost(data->costType, data->price);
  textPrice->SetColor(enough ? kTheme.text.normal : kTheme.text.shortfall);
}

void UICharacterGachaCell::OnEnable() {
  // A null answer means there is no event to follow for this cost type; the colour is then
  // refreshed only when the cell is enabled.
  if (UserData::BalanceEvent* changed = UserData::BalanceChanged(data->costType)) {
    balanceChanged_ = changed->Subscribe([this](int32_t) { RefreshPrice(); });
  }
  // The balance may have moved while the cell was hidden and not listening.
  RefreshPrice();
}

void UICharacterGachaCell::OnDisable() {
  // A hidden cell stops listening; OnEnable subscribes anew and catches up.
  balanceChanged_.Reset();
}

void UICharacterGachaCell::OnClickGacha() {
  // Paid in full before the first hero is drawn; a short balance shows the toast and
  // draws nothing.
  if (!UserData::Instance().TryPay(data->costType, data->price)) return;
  // The whole offer goes along, because the result screen takes both the number of heroes and the
  // grade weights from it.
  resultView->PlayGacha(*data);
}

void UICharacterGachaCell::OnClickInfo() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  UIAlertPopup* alert = UIAlertPopup::Current();
  if (alert == nullptr) {
    Debug::LogWarning("summon info: no alert popup in this scene");
    return;
  }
  alert->Show(Localize("gacha.desc.title"), Localize(data->descKey), false);
}

}  // namespace vanguard
