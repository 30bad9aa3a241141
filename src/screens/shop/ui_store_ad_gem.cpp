/*
 * Runs the free amethyst slot, which pays a fixed reward for a watched video within a daily limit
 * and a cooldown. Refresh derives the slot's look from the count and last reward time in UserData
 * and from ServerTime: used up, waiting or ready. A click tests the same conditions again before
 * asking for the video, and a successful answer updates UserData first and then refreshes the slot
 * if it is still showing. While the cooldown lasts, a routine rewrites the remaining time and
 * brings the video mark back at the end.
 */
#include "screens/shop/ui_store_ad_gem.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "definitions/enums.h"
#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "presentation/theme.h"
#include "progress/server_time.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

Image& CreateIcon(GameObject& parent, std::string name, std::string sprite, Vector2 position,
                  float size) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, {size, size});
  Image& image = object.AddComponent<Image>(std::move(sprite));
  // The icon takes no taps itself, so they reach the button that covers the whole slot.
  image.SetRaycastTarget(false);
  image.SetPreserveAspect(true);
  return image;
}

}  // namespace

UIStoreADGem& UIStoreADGem::Create(GameObject& parent, Vector2 position, Vector2 size) {
  GameObject& root = ScreenLayout::CreateElement("UIStoreADGem", parent, position, size);
  // Shown only once its widgets are there.
  root.SetActive(false);
  Image& background = ScreenLayout::AddPanel(root, kTheme.surface.freeGemSlot, true);
  Button& button = root.AddComponent<Button>();
  button.SetTargetGraphic(&background);
  UIStoreADGem& slot = root.AddComponent<UIStoreADGem>();

  // The reward on the left, what it is in the middle, and the video mark or the wait on the
  // right, where the player's eye ends.
  const float side = size.x / 2.0f - 90.0f;
  // For a slot 690 wide, side is 345 - 90 = 255, which centres the reward and the video mark 90 in
  // from either edge.
  CreateIcon(root, "ImageGem", "cost_gem", {-side, 18.0f}, 100.0f);
  slot.textCount = &ScreenLayout::CreateLabel(root, "TextCount", {-side, -62.0f}, {140.0f, 44.0f},
                                              34, kTheme.text.title);
  // The two side columns take 180 each, so a slot 690 wide leaves 330 for the texts.
  const float middle = size.x - 2.0f * 180.0f;
  ScreenLayout::CreateLabel(root, "TextTitle", {0.0f, 48.0f}, {middle, 50.0f}, 34,
                            kTheme.text.title)
      .SetText(Localize("store.adgem.title"));
  slot.textDescription = &ScreenLayout::CreateLabel(root, "TextDescription", {0.0f, -28.0f},
                                                    {middle, 96.0f}, 26, kTheme.text.description);
  slot.imageADIcon = &CreateIcon(root, "ImageADIcon", "cost_ad", {side, 0.0f}, 100.0f);
  // The countdown sits exactly where the video mark does, so at most one of the two may be active.
  slot.textTime = &ScreenLayout::CreateLabel(root, "TextTime", {side, 0.0f}, {160.0f, 60.0f}, 34,
                                             kTheme.text.normal);
  slot.textTime->gameObject().SetActive(false);

  slot.slotClicked_ = button.onClick.Subscribe([&slot] { slot.OnClickSlot(); });
  root.SetActive(true);
  return slot;
}

// The shared cell holds the slot's address. Video callbacks keep only a weak reference to it, so a
// pending video does not prolong its life.
UIStoreADGem::UIStoreADGem() : alive_(std::make_shared<UIStoreADGem*>(this)) {}

UIStoreADGem::~UIStoreADGem() {
  *alive_ = nullptr;
}

// No countdown runs while the slot is hidden, so its state is worked out afresh each time it
// appears.
void UIStoreADGem::OnEnable() {
  Refresh();
}

void UIStoreADGem::OnDisable() {
  // The routine stops with the component; the handle only has to be forgotten.
  countdown_ = {};
}

void UIStoreADGem::Refresh() {
  UserData& user = UserData::Instance();
  const int32_t today = user.TodayADGemCount();
  textCount->SetText(std::to_string(UserData::adGemAmount));
  textDescription->SetText(TextFormat::Format(
      Localize("store.adgem.desc"), {int64_t{today}, int64_t{UserData::adGemMaximumCount}}));

  // The old countdown stops first, otherwise two routines would write the same text after a
  // repeated refresh. After OnDisable the handle passed here is an empty one.
  StopRoutine(countdown_);
  countdown_ = {};
  // The daily limit is tested before the cooldown, so once it is reached neither the mark nor a
  // countdown shows, even if the cooldown is still running.
  if (today >= UserData::adGemMaximumCount) {
    imageADIcon->gameObject().SetActive(false);
    textTime->gameObject().SetActive(false);
  } else if (CooldownEnd() > ServerTime::Current().Time()) {
    // The routine switches the mark and the time text itself.
    countdown_ = StartRoutine(CountdownRoutine());
  } else {
    imageADIcon->gameObject().SetActive(true);
    textTime->gameObject().SetActive(false);
  }
}

void UIStoreADGem::OnClickSlot() {
  UserData& user = UserData::Instance();
  // A used-up slot ignores the tap silently, whereas one still cooling down answers with a toast.
  if (user.TodayADGemCount() >= UserData::adGemMaximumCount) return;
  if (CooldownEnd() > ServerTime::Current().Time()) {
    Toasts::Normal(Localize("message.delay"));
    return;
  }
  // Raised before the request because either callback below takes it down again.
  MessageMaster::Instance().ShowIndicator();
  // The reward is the player's even when the shop has gone by the time it arrives.
  ADMaster::Instance().ShowRewardedVideo(
      [alive = std::weak_ptr<UIStoreADGem*>(alive_)](bool success, const std::string&) {
        // Without success the count and the cooldown stay as they were, so the player can try
        // again at once.
        if (success) {
          UserData& record = UserData::Instance();
          record.AddCost(CostType::Gem, UserData::adGemAmount);
          record.SetTodayADGemCount(record.TodayADGemCount() + 1);
          // Count and time are both stored before Refresh runs, since it reads them to choose
          // between the used-up look and a new countdown.
          record.SetLastADGemTime(ServerTime::Current().Time());
          const std::shared_ptr<UIStoreADGem*> self = alive.lock();
          // The slot may have been destroyed or just hidden during the video. A hidden one needs
          // no refresh here because OnEnable does it on return.
          if (self != nullptr && *self != nullptr && (*self)->isActiveAndEnabled()) {
            (*self)->Refresh();
          }
        }
        MessageMaster::Instance().HideIndicator();
      },
      [] { MessageMaster::Instance().HideIndicator(); });
  // Sent once per request and outside the callback, so it counts videos asked for, not rewards
  // paid.
  user.SendAnalyticsLog("RV_Gem");
}

// The end is computed from the last reward time on each call, so storing a new time is all it
// takes to restart the cooldown.
DateTime UIStoreADGem::CooldownEnd() {
  return UserData::Instance().LastADGemTime() + TimeSpan::FromSeconds(UserData::adGemCooltime);
}

Routine UIStoreADGem::CountdownRoutine() {
  imageADIcon->gameObject().SetActive(false);
  textTime->gameObject().SetActive(true);
  const DateTime target = CooldownEnd();
  while (true) {
    // Measured against the fixed target on every pass, so late wake-ups do not add up to a drift.
    const double remaining = (target - ServerTime::Current().Time()).TotalSeconds();
    // Zero counts as finished, in line with Refresh and OnClickSlot, which treat the slot as
    // waiting only while the end lies strictly ahead.
    if (remaining <= 0.0) {
      imageADIcon->gameObject().SetActive(true);
      textTime->gameObject().SetActive(false);
      co_return;
    }
    // Both parts are cut to whole numbers: 125.7 seconds gives 2 and 5, shown as "02 : 05", and
    // the last fraction of a second reads "00 : 00".
    const auto minutes = static_cast<int64_t>(remaining / 60.0);
    const auto seconds = static_cast<int64_t>(std::fmod(remaining, 60.0));
    textTime->SetText(TextFormat::Format("{0:00} : {1:00}", {minutes, seconds}));
    co_await WaitForSeconds(1.0f);
  }
}

}  // namespace vanguard
