/*
 * Shows one mailbox item in a row and collects it when its button is tapped. SetCell copies the
 * item and works out its texts; a tap goes through a rewarded video first if the item asks for
 * one, then to Use, which has the backend consume the item, and Pay credits the reward only after
 * the backend has agreed. Both waits can outlast the row or see it filled with another item, so
 * the callbacks carry their own copy of the item and a weak pointer that tells whether the row
 * still exists.
 */
#include "screens/social/ui_post_cell.h"

#include <cstdint>
#include <string>
#include <utility>

#include "definitions/convert_type.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/toasts.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr float kADMarkSize = 46.0f;

// Credits the reward to the local user data. It needs nothing from the row, so it works after the
// mailbox is gone.
void Pay(const PostInfo& item) {
  UserData& user = UserData::Instance();
  if (item.rewardType != RewardType::Treasure) {
    user.AddCost(ConvertType::GetCostType(item.rewardType), item.rewardCount);
    return;
  }
  // A treasure item's count is the treasure's id; at its maximum level AddTreasure leaves
  // it alone, so the item is used up without pay.
  const auto& owned = user.TreasureInfoDict();
  const auto found = owned.find(item.rewardCount);
  // An id missing from the dictionary pays nothing and leaves a warning; the check also keeps the
  // end iterator from being dereferenced below.
  if (found == owned.end()) {
    Debug::LogWarning("mailbox item " + item.uid + " names an unknown treasure " +
                      std::to_string(item.rewardCount));
    return;
  }
  user.AddTreasure(*found->second);
}

}  // namespace

UIPostCell& UIPostCell::Create(GameObject& parent, Vector2 position) {
  GameObject& root = ScreenLayout::CreateElement("UIPostCell", parent, position, cellSize);
  ScreenLayout::AddPanel(root, kTheme.surface.row, false);
  UIPostCell& cell = root.AddComponent<UIPostCell>();

  GameObject& icon =
      ScreenLayout::CreateElement("ImageIcon", root, {-265.0f, 14.0f}, {iconSize, iconSize});
  cell.imageIcon = &icon.AddComponent<Image>();
  // The icon takes no touches, being there only to look at.
  cell.imageIcon->SetRaycastTarget(false);
  cell.textCount = &CollectionWidgets::CreateLabel(root, "TextCount", {-265.0f, -62.0f},
                                                   {150.0f, 36.0f}, 26, kTheme.accent.highlight);
  cell.textMessage =
      &CollectionWidgets::CreateLabel(root, "TextMessage", {-20.0f, 22.0f}, {320.0f, 110.0f}, 24,
                                      kTheme.text.normal, TextAnchor::MiddleLeft);
  cell.textTime =
      &CollectionWidgets::CreateLabel(root, "TextTime", {-20.0f, -58.0f}, {320.0f, 36.0f}, 22,
                                      kTheme.text.note, TextAnchor::MiddleLeft);

  cell.button = &CollectionWidgets::CreateButton(root, "ButtonGet", {240.0f, 0.0f}, {160.0f, 96.0f},
                                                 kTheme.button.grow, Localize("ui.post.get"), 28);
  cell.getClicked_ = cell.button->onClick.Subscribe([&cell] { cell.OnClickGetButton(); });
  // The video mark sits on the button's corner: it is what the tap will cost.
  GameObject& mark = ScreenLayout::CreateElement("ImageADMark", cell.button->gameObject(),
                                                 {64.0f, 38.0f}, {kADMarkSize, kADMarkSize});
  // The button reaches 80 to the right and 48 up from its centre, while the mark reaches 87 and
  // 61, so it hangs over the corner by 7 and 13.
  cell.imageADMark = &mark.AddComponent<Image>("cost_ad");
  // A tap on the mark must reach the button beneath it.
  cell.imageADMark->SetRaycastTarget(false);
  return cell;
}

void UIPostCell::SetCell(const PostInfo& value) {
  info = value;
  // A message marked as a key is looked up in the localized texts; the others are shown as they
  // came.
  textMessage->SetText(info.isKey ? Localize(info.message) : info.message);
  if (SpriteMaster::instance != nullptr)
    SpriteMaster::instance->SetImageSprite(*imageIcon, ConvertType::GetCostType(info.rewardType),
                                           iconSize);
  textCount->SetText(
      TextFormat::FormatNumber(info.rewardCount, "n0", TextFormat::CurrentCulture()));
  imageADMark->SetEnabled(info.isAD);

  // Measured against server time, so changing the device's clock does not prolong an item.
  const int64_t remaining = (info.expiredTime - ServerTime::Current().Time()).Ticks();
  // Setting this on each fill also enables a button that Use had disabled for an earlier item or a
  // failed try.
  button->SetInteractable(remaining > 0);
  if (remaining <= 0) {
    textTime->SetText(Localize("ui.post.expired"));
  } else if (remaining > TimeSpan::TicksPerDay) {
    // The division drops the remainder: 2 days and 5 hours reads as 2 days. The comparisons are
    // strict, so exactly one day reads as 24 hours and exactly one hour falls through to the
    // "soon" text.
    textTime->SetText(
        TextFormat::Format(Localize("ui.post.day"), {remaining / TimeSpan::TicksPerDay}));
  } else if (remaining > TimeSpan::TicksPerHour) {
    textTime->SetText(
        TextFormat::Format(Localize("ui.post.hour"), {remaining / TimeSpan::TicksPerHour}));
  } else {
    textTime->SetText(Localize("ui.post.soon"));
  }
}

void UIPostCell::OnClickGetButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // Copied now, because `info` changes if the mailbox is filled again while the video plays.
  const PostInfo item = info;
  std::weak_ptr<bool> alive = alive_;
  if (!item.isAD) {
    Use(item, this, std::move(alive));
    return;
  }
  MessageMaster::Instance().ShowIndicator();
  // Either callback takes the indicator down, so it does not stay up whichever way the request
  // ends.
  ADMaster::Instance().ShowRewardedVideo(
      [item, cell = this, alive](bool success, const std::string& /*message*/) {
        MessageMaster::Instance().HideIndicator();
        // A video that failed or was not watched to the end leaves the item as it was.
        if (success) Use(item, cell, alive);
      },
      [] { MessageMaster::Instance().HideIndicator(); });
  // Logged for each video requested, whether or not it ends in a reward.
  UserData::Instance().SendAnalyticsLog("RV_Post");
}

bool UIPostCell::Shows(const UIPostCell* cell, const PostInfo& item,
                       const std::weak_ptr<bool>& alive) {
  // Being alive is not enough, since rows are reused: a row that held one item may hold another
  // after the mailbox is reopened, and the uid tells them apart.
  return !alive.expired() && cell->info.uid == item.uid;
}

void UIPostCell::Use(const PostInfo& item, UIPostCell* cell, std::weak_ptr<bool> alive) {
  // The backend would refuse a second use anyway; a quick second tap must not read as a
  // network error.
  if (Shows(cell, item, alive)) cell->button->SetInteractable(false);
  ServerMaster::Instance().PostboxItemUse(item, [item, cell, alive](bool success) {
    const bool shown = Shows(cell, item, alive);
    if (!success) {
      // Filling the row again enables the button for another try, unless the item has expired in
      // the meantime.
      if (shown) cell->SetCell(item);
      Toasts::Normal(Localize("message.networkerror"));
      return;
    }
    if (shown) cell->gameObject().SetActive(false);
    Toasts::Normal(Localize("message.post.done"));
    // Outside the check on the row: the backend has used the item up by now, so skipping this
    // would lose the reward.
    Pay(item);
  });
}

}  // namespace vanguard
