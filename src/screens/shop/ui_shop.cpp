/*
 * Builds the shop screen in code and keeps its currency strip and tabs current while it is open.
 * Create assembles the hidden tree, wires the buttons and registers the opener; Show then only
 * activates the object, and OnEnable does the rest: it subscribes to the currency events, fills
 * the counters, registers the back action and selects the main tab. OnDisable undoes the
 * subscriptions and the back action. The balances live in UserData, and the counters reread them
 * from there on each change.
 */
#include "screens/shop/ui_shop.h"

#include <string>
#include <utility>

#include "definitions/enums.h"
#include "engine/color.h"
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
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/screen_visits.h"
#include "screens/shop/ui_store_ad_gem.h"

namespace vanguard {
namespace {

constexpr Vector2 kCounterSize{230.0f, 52.0f};
// Tabs are centred at x = -182 and 182, so at 356 wide they span -360 to -4 and 4 to 360, leaving
// a gap of 8 between them.
constexpr Vector2 kTabSize{356.0f, 84.0f};
// The tab pages fill the screen below the tab buttons.
constexpr Vector2 kViewPosition{0.0f, -155.0f};
// Centred at y = -155, a page 950 tall reaches from 320 down to -630; the tab buttons end at 365 -
// 42 = 323, just above it.
constexpr Vector2 kViewSize{750.0f, 950.0f};

// Groups digits and drops decimals by the current culture: 12500 reads "12,500" where the comma is
// the separator.
std::string Whole(int32_t value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

// Answers an empty name when no SpriteMaster exists, so the shop can be built without one.
std::string CostSprite(CostType type) {
  return SpriteMaster::instance == nullptr ? std::string() : SpriteMaster::instance->GetCost(type);
}

// A currency icon with its amount beside it.
Text& CreateCounter(GameObject& parent, std::string name, CostType type, Vector2 position) {
  // Icon and label fit the 230 width side by side: the icon covers -110 to -66 and the label -60
  // to 110, both measured from the counter's centre.
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, kCounterSize);
  GameObject& icon = ScreenLayout::CreateElement("Icon", object, {-88.0f, 0.0f}, {44.0f, 44.0f});
  Image& image = icon.AddComponent<Image>(CostSprite(type));
  image.SetRaycastTarget(false);
  image.SetPreserveAspect(true);
  GameObject& label = ScreenLayout::CreateElement("Text", object, {25.0f, 0.0f}, {170.0f, 52.0f});
  return ScreenLayout::AddLabel(label, 28, kTheme.text.normal, TextAnchor::MiddleLeft);
}

// The label stretches over its parent, so the caption needs no size of its own and follows the
// button's.
Text& AddCaption(GameObject& parent, int32_t fontSize, std::string caption) {
  GameObject& label = ScreenLayout::CreateStretched("Text", parent);
  Text& text = ScreenLayout::AddLabel(label, fontSize, kTheme.text.normal);
  text.SetText(std::move(caption));
  return text;
}

}  // namespace

UIShop& UIShop::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIShop", parent);
  // Hidden until opened, and built before it can wake.
  root.SetActive(false);
  ScreenLayout::AddPanel(root, kTheme.surface.field, true);
  // The component joins while the root is inactive because OnEnable writes through the counter,
  // tab and notice pointers, which stay null until the code below sets them.
  UIShop& shop = root.AddComponent<UIShop>();

  GameObject& top = ScreenLayout::CreateElement("Top", root, {0.0f, 610.0f}, {750.0f, 110.0f});
  ScreenLayout::AddPanel(top, kTheme.surface.shopBar, false);
  GameObject& title = ScreenLayout::CreateElement("Title", top, {0.0f, 0.0f}, {500.0f, 80.0f});
  ScreenLayout::AddLabel(title, 44, kTheme.text.title).SetText(Localize("ui.shop"));
  Button& close = ScreenLayout::CreateButton(top, "CloseButton", {318.0f, 0.0f}, {90.0f, 80.0f},
                                             kTheme.button.neutral);
  AddCaption(close.gameObject(), 40, "X");
  // The handler refers to the shop, so the shop itself keeps the subscription and the two end
  // together.
  shop.buttonClicks_.push_back(close.onClick.Subscribe([&shop] { shop.OnClickClose(); }));

  GameObject& strip =
      ScreenLayout::CreateElement("Currencies", root, {0.0f, 480.0f}, {730.0f, 130.0f});
  ScreenLayout::AddPanel(strip, kTheme.surface.shopBar, false);
  // Two rows of three counters, 240 apart: each is 230 wide, which leaves 10 between neighbours,
  // and the rows at y = 30 and -30 stay inside the strip's height of 130.
  shop.textGold = &CreateCounter(strip, "Gold", CostType::Gold, {-240.0f, 30.0f});
  shop.textAmethyst = &CreateCounter(strip, "Amethyst", CostType::Gem, {0.0f, 30.0f});
  shop.textRebirthPoint =
      &CreateCounter(strip, "RebirthPoint", CostType::ResetPoint, {240.0f, 30.0f});
  shop.textNCoupon = &CreateCounter(strip, "NCoupon", CostType::NCoupon, {-240.0f, -30.0f});
  shop.textPCoupon = &CreateCounter(strip, "PCoupon", CostType::PCoupon, {0.0f, -30.0f});
  shop.textPremiumTicket =
      &CreateCounter(strip, "PremiumTicket", CostType::PremiumTicket, {240.0f, -30.0f});

  struct Tab {
    const char* button;
    const char* view;
    const char* caption;
    float x;
  };
  // The order must match TabType, since a row's index serves as the tab's enum value, the argument
  // of OnClickTap and the slot in both tab arrays.
  constexpr Tab kTabs[tabCount] = {
      {"TabMainShop", "MainShopView", "ui.shop.main", -182.0f},
      {"TabCharacter", "CharacterView", "ui.shop.character", 182.0f},
  };
  for (int i = 0; i < tabCount; ++i) {
    const Tab& tab = kTabs[i];
    Button& button = ScreenLayout::CreateButton(root, tab.button, {tab.x, 365.0f}, kTabSize,
                                                kTheme.button.shopTab);
    GameObject& highlight = ScreenLayout::CreateStretched("Highlight", button.gameObject());
    shop.tabHighlightList[i] = &ScreenLayout::AddPanel(highlight, kTheme.accent.selectedTab, false);
    AddCaption(button.gameObject(), 32, Localize(tab.caption));
    // The index is captured by value because the loop variable is gone by the time a click
    // arrives.
    shop.buttonClicks_.push_back(button.onClick.Subscribe([&shop, i] { shop.OnClickTap(i); }));
    // Both pages occupy the same rectangle, so they rely on ChangeTab to leave just one of them
    // active.
    shop.tabViews[i] = &ScreenLayout::CreateElement(tab.view, root, kViewPosition, kViewSize);
  }

  GameObject& mainView = *shop.tabViews[static_cast<int>(TabType::MainShop)];
  shop.adGem = &UIStoreADGem::Create(mainView, {0.0f, 340.0f}, {690.0f, 220.0f});
  GameObject& notice =
      ScreenLayout::CreateElement("TextAD", mainView, {0.0f, 190.0f}, {690.0f, 70.0f});
  shop.textAD = &ScreenLayout::AddLabel(notice, 24, kTheme.text.notice);
  shop.textAD->SetText(Localize("store.adnotice"));

  shop.opener_ =
      ScreenOpeners::Register(std::string(ScreenNames::shopScreen), [&shop] { shop.Show(); });
  return shop;
}

void UIShop::Show() {
  gameObject().SetActive(true);
}

void UIShop::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  whileShown_.Add(UserData::GoldChanged.Subscribe([this](int32_t v) { GoldChanged(v); }));
  whileShown_.Add(
      UserData::ResetPointChanged.Subscribe([this](int32_t v) { RebirthPointChanged(v); }));
  whileShown_.Add(UserData::GemChanged.Subscribe([this](int32_t v) { AmethystChanged(v); }));
  whileShown_.Add(UserData::NCouponChanged.Subscribe([this](int32_t v) { NCouponChanged(v); }));
  whileShown_.Add(UserData::PCouponChanged.Subscribe([this](int32_t v) { PCouponChanged(v); }));
  whileShown_.Add(
      UserData::PremiumTicketChanged.Subscribe([this](int32_t v) { PremiumTicketChanged(v); }));
  // The zeros are placeholders the handlers ignore. These calls pick up whatever changed while the
  // shop was closed and nothing was subscribed.
  GoldChanged(0);
  RebirthPointChanged(0);
  AmethystChanged(0);
  NCouponChanged(0);
  PCouponChanged(0);
  PremiumTicketChanged(0);
  EscapeAction::Instance().AddEscapeAction({this, &UIShop::BackButtonClicked});
  // Each opening starts on the main tab, whatever tab was selected at the last closing.
  ChangeTab(TabType::MainShop);
}

void UIShop::OnDisable() {
  whileShown_.Clear();
  // The shop can be disabled during teardown after EscapeAction has gone, so its existence is
  // checked first. The pair passed for removal has to match the one OnEnable registered.
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UIShop::BackButtonClicked});
  }
}

// This handler and the five after it ignore the value and read the balance from UserData, so
// calling one with any number is a plain redraw.
void UIShop::GoldChanged(int32_t /*value*/) {
  textGold->SetText(Whole(UserData::Instance().Gold()));
}

// The rebirth points shown here are kept in UserData as ResetPoint.
void UIShop::RebirthPointChanged(int32_t /*value*/) {
  textRebirthPoint->SetText(Whole(UserData::Instance().ResetPoint()));
}

// The amethysts shown here are kept in UserData as Gem.
void UIShop::AmethystChanged(int32_t /*value*/) {
  textAmethyst->SetText(Whole(UserData::Instance().Gem()));
}

void UIShop::NCouponChanged(int32_t /*value*/) {
  textNCoupon->SetText(Whole(UserData::Instance().NCoupon()));
}

void UIShop::PCouponChanged(int32_t /*value*/) {
  textPCoupon->SetText(Whole(UserData::Instance().PCoupon()));
}

void UIShop::PremiumTicketChanged(int32_t /*value*/) {
  textPremiumTicket->SetText(Whole(UserData::Instance().PremiumTicket()));
}

void UIShop::OnClickTap(int type) {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // The index is checked before the cast because ChangeTab does not check it: 0 and 1 pass, while
  // -1 or 2 leaves the current tab in place.
  if (type < 0 || type >= tabCount) return;
  ChangeTab(static_cast<TabType>(type));
}

// Expects a valid tab, as any other value would switch off every page and highlight. For
// Character, index 0 is turned off and index 1 on.
void UIShop::ChangeTab(TabType type) {
  currentTab = type;
  for (int i = 0; i < tabCount; ++i) {
    const bool shown = i == static_cast<int>(type);
    tabHighlightList[i]->SetEnabled(shown);
    tabViews[i]->SetActive(shown);
  }
  Refresh();
  // Reported on each selection of the hero tab, including a tap on it while it is already open.
  if (type == TabType::Character) ScreenVisits::Report(ScreenNames::summonScreen);
}

// The notice appears from stage 15 on: 14 hides it, 15 shows it. ChangeTab runs this check, so it
// is repeated at each opening and each tab change.
void UIShop::Refresh() {
  textAD->SetEnabled(UserData::Instance().LastClearedStage() >= adNoticeStage);
}

void UIShop::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // Deactivating the object leads to OnDisable, which drops the subscriptions and the back action.
  gameObject().SetActive(false);
}

// Closes the same way as the close button but without its click sound.
bool UIShop::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

}  // namespace vanguard
