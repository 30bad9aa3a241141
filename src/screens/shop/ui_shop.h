#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"

namespace vanguard {

class GameObject;
class Image;
class Text;
class UICharacterGacha;
class UIStoreADGem;

// The shop: a full-screen popup with the free-amethyst slot on its main tab and the summon
// offers on its hero tab, under a strip of the player's six currencies that follows every
// change while the shop is open. The summons are a collection screen: the scene builder
// puts them on the hero tab (`characterGacha`).
class UIShop final : public Component {
 public:
  enum class TabType : int32_t { MainShop = 0, Character = 1 };
  static constexpr int32_t tabCount = 2;
  // The advert notice shows once the player has come this far.
  static constexpr int32_t adNoticeStage = 15;

  // Builds the shop, hidden, as a full-screen child of `parent` (the main screen's canvas),
  // registers it as the main screen's "shop" screen while it lives and answers its
  // component.
  static UIShop& Create(GameObject& parent);

  void Show();

  void GoldChanged(int32_t value);
  void RebirthPointChanged(int32_t value);
  void AmethystChanged(int32_t value);
  void NCouponChanged(int32_t value);
  void PCouponChanged(int32_t value);
  void PremiumTicketChanged(int32_t value);

  // The tab buttons: 0 the main shop, 1 the heroes.
  void OnClickTap(int type);
  void ChangeTab(TabType type);
  void Refresh();
  void OnClickClose();
  bool BackButtonClicked();

  TabType currentTab = TabType::MainShop;
  std::array<GameObject*, tabCount> tabViews{};
  std::array<Image*, tabCount> tabHighlightList{};
  UICharacterGacha* characterGacha = nullptr;
  UIStoreADGem* adGem = nullptr;

  Text* textGold = nullptr;
  Text* textRebirthPoint = nullptr;
  Text* textAmethyst = nullptr;
  Text* textNCoupon = nullptr;
  Text* textPCoupon = nullptr;
  Text* textPremiumTicket = nullptr;
  Text* textAD = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  SubscriptionSet whileShown_;
  std::vector<Subscription> buttonClicks_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
