/*
 * Hangs a dot on three main-screen buttons and sets each from the ClaimBadges checks, at once on
 * enabling and then from Update on a timer.
 */
#include "screens/play/ui_badges.h"

#include "engine/game_object.h"
#include "engine/time.h"
#include "screens/common/claim_badges.h"
#include "screens/common/screen_layout.h"

namespace vanguard {

UIBadges& UIBadges::Create(GameObject& root) {
  UIBadges& badges = root.AddComponent<UIBadges>();
  badges.badgeAttendance = &ScreenLayout::AddBadge(*root.Find("ButtonAttendance"));
  badges.badgePost = &ScreenLayout::AddBadge(*root.Find("ButtonPost"));
  badges.badgeShop = &ScreenLayout::AddBadge(*root.Find("ButtonShop"));
  return badges;
}

void UIBadges::Refresh() {
  // Restarting the wait here means a refresh made from outside also puts off the next timed one by
  // a full second.
  sinceRefresh_ = 0.0f;
  badgeAttendance->SetActive(ClaimBadges::AttendanceClaimable());
  badgePost->SetActive(ClaimBadges::MailWaiting());
  badgeShop->SetActive(ClaimBadges::FreeGemsReady() || ClaimBadges::SummonAffordable());
}

void UIBadges::OnEnable() {
  Refresh();
}

void UIBadges::Update() {
  sinceRefresh_ += Time::unscaledDeltaTime();
  if (sinceRefresh_ >= refreshSeconds) Refresh();
}

}  // namespace vanguard
