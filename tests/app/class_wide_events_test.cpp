// Every class-wide event of the game is raised (and cleared) by its owner alone: code
// anywhere else asks the owner through one of its operations, as monsters ask
// CharacterCamera::RequestShake. Checked when the tests compile.

#include <cstdint>
#include <string_view>

#include "battle/character_camera.h"
#include "battle/rebirth.h"
#include "battle/stage_master.h"
#include "engine/application.h"
#include "engine/ui/event_system.h"
#include "online/ad_master.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "progress/passive_master.h"
#include "progress/user_data.h"
#include "screens/common/screen_visits.h"
#include "support/class_event_test_door.h"

namespace vanguard {
namespace {

// True when code in this namespace, which has no special access, can neither raise the event with
// Args nor clear it. Args must be the types the event really passes on: a call that is impossible
// merely because its arguments do not fit would look like a protected one.
template <typename E, typename... Args>
constexpr bool kOwnerOnly = !RaisableByAnyone<E, Args...> && !ClearableByAnyone<E>;

// decltype hands over only the event's declared type, so no object is needed and nothing runs; a
// violation stops the build. The types after it are the event's arguments, and events without any
// list none.
static_assert(kOwnerOnly<decltype(Application::PauseChanged), bool>);
static_assert(kOwnerOnly<decltype(EventSystem::BackKeyPressed)>);
static_assert(kOwnerOnly<decltype(EventSystem::OverlayBackKeyPressed)>);

// The list is kept by hand, so a new class-wide event is covered only once it has a line here.
static_assert(kOwnerOnly<decltype(UserData::GoldChanged), int32_t>);
static_assert(kOwnerOnly<decltype(UserData::GemChanged), int32_t>);
static_assert(kOwnerOnly<decltype(UserData::ResetPointChanged), int32_t>);
static_assert(kOwnerOnly<decltype(UserData::ADSkipChanged), int32_t>);
static_assert(kOwnerOnly<decltype(UserData::PremiumTicketChanged), int32_t>);
static_assert(kOwnerOnly<decltype(UserData::NCouponChanged), int32_t>);
static_assert(kOwnerOnly<decltype(UserData::PCouponChanged), int32_t>);
static_assert(kOwnerOnly<decltype(UserData::GameSpeedPassChanged)>);
static_assert(kOwnerOnly<decltype(UserData::AutoBossPassChanged)>);
static_assert(kOwnerOnly<decltype(UserData::PowerPassChanged)>);
static_assert(kOwnerOnly<decltype(UserData::QuestCountChanged), QuestType>);
static_assert(kOwnerOnly<decltype(UserData::CharacterPartyMemberChanged)>);
static_assert(kOwnerOnly<decltype(UserData::CharacterLevelUpEvent)>);
// An argument passed by reference is written as a const reference, as the event's listeners
// receive it.
static_assert(kOwnerOnly<decltype(UserData::CharacterAwakenEvent), const CharacterInfo&>);
static_assert(kOwnerOnly<decltype(PassiveMaster::PassiveValueChanged), PassiveType>);

static_assert(kOwnerOnly<decltype(StageMaster::StageMonsterKillCountUpdated), int32_t>);
// Events with several arguments list them in the order they are raised with, here the flag before
// the monster.
static_assert(kOwnerOnly<decltype(StageMaster::StageStarted), bool, Monster*>);
static_assert(kOwnerOnly<decltype(StageMaster::NewBossRewarded), const StageBossReward&>);
static_assert(kOwnerOnly<decltype(CharacterCamera::ShakeCameraEvent)>);
static_assert(kOwnerOnly<decltype(Rebirth::Completed)>);

static_assert(kOwnerOnly<decltype(ServerMaster::FocusStageEvent)>);
static_assert(kOwnerOnly<decltype(ADMaster::onInterstitialDismissedEvent)>);
static_assert(kOwnerOnly<decltype(ADMaster::onRewardedVideoClosedEvent)>);
static_assert(kOwnerOnly<decltype(ChatMaster::NewChatUpdated), const ChatData&>);

// The name travels as a string_view, so the check uses that type and not std::string.
static_assert(kOwnerOnly<decltype(ScreenVisits::Visited), std::string_view>);

}  // namespace
}  // namespace vanguard
