#include "app/screen_showcase.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "definitions/game_definitions.h"
#include "definitions/model_template.h"
#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/vector2.h"
#include "online/ad_master.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "progress/character_info.h"
#include "progress/passive_master.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/collection/ui_character_info.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_alert_popup.h"
#include "screens/play/boss_reward_popup.h"
#include "screens/play/ui_attendance.h"
#include "screens/play/ui_attendance_cell.h"
#include "screens/play/ui_guide.h"
#include "screens/play/ui_main.h"
#include "screens/play/ui_offline.h"
#include "screens/play/ui_stage_reset.h"
#include "screens/shop/ui_logo.h"
#include "screens/shop/ui_setting_popup.h"
#include "screens/shop/ui_shop.h"
#include "screens/social/ui_ranking.h"
#include "screens/social/ui_ranking_cell.h"

namespace vanguard {
namespace {

// Screens come up by the player's taps, through the same raycast, so a picture shows what
// a tap gives; false when the button is missing or something covers it.
bool Tap(Button* button) {
  return button != nullptr && EventSystem::Current().Click(*button);
}
bool Tap(GameObject& root, std::string_view path) {
  GameObject* object = root.Find(path);
  return object != nullptr && Tap(object->GetComponent<Button>());
}

bool OpenGuide(std::string_view name, UIMain&, GameObject&) {
  if (UIGuide::instance == nullptr) return false;
  UIGuide::instance->Preview(name == "guide"       ? UIGuide::Step::LevelUp
                             : name == "guideboss" ? UIGuide::Step::CallBoss
                                                   : UIGuide::Step::OpenSummons);
  return true;
}

// A mid-buff lower panel: a power video watched five minutes ago.
bool OpenLow(std::string_view, UIMain&, GameObject& hub) {
  UserData::Instance().SetEnablePowerBuffTime(ServerMaster::Instance().Time().AddMinutes(25.0));
  return Tap(hub, "ButtonLow");
}

// A few bonuses, one of them as wide a number as a cell has to hold.
bool OpenBuff(std::string_view, UIMain&, GameObject& hub) {
  if (PassiveMaster::instance != nullptr) {
    PassiveMaster::instance->AddPassive("showcase", PassiveType::AttackRate_Total, 12.3457f);
    PassiveMaster::instance->AddPassive("showcase", PassiveType::CriticalDamage_theif, 0.25f);
    PassiveMaster::instance->AddPassive("showcase", PassiveType::MoveSpeed_Grade4, 0.075f);
  }
  return Tap(hub, "ButtonBuff");
}

// Day one claimed, its amethysts on their way to the top bar.
bool OpenAttendanceClaim(std::string_view, UIMain& main, GameObject& hub) {
  if (!Tap(hub, "ButtonAttendance") || main.attendance->cells.empty()) return false;
  return Tap(main.attendance->cells.front()->button);
}

// Opened directly: the main screen's button only opens it from stage 10 on.
bool OpenReset(std::string_view name, UIMain&, GameObject& hub) {
  if (!ScreenOpeners::Open(ScreenNames::resetScreen)) return false;
  if (name != "resetstages") return true;
  // The restart stages listed, those not yet earned among them.
  auto* reset = hub.GetComponentInChildren<UIStageReset>(true);
  if (reset == nullptr || reset->dropdown == nullptr) return false;
  const Vector2 centre = RectInCanvas(*reset->dropdown->gameObject().rectTransform()).center();
  EventSystem::Current().PointerDown(centre);
  EventSystem::Current().PointerUp(centre);
  return reset->dropdown->IsExpanded();
}

bool OpenBossReward(std::string_view name, UIMain& main, GameObject&) {
  const int32_t stage = StageMaster::instance->stageNumber;
  if (name == "bossreward") {
    main.uiStageBossReward->ShowReward({stage, RewardType::NCoupon, 3, 0});
    return true;
  }
  const auto& treasures = GameDefinitions::Shared().TreasureDataList();
  if (treasures.empty()) return false;
  main.uiStageBossReward->ShowReward({stage, RewardType::Treasure, 1, treasures.front()->id});
  return true;
}

bool OpenOffline(std::string_view name, UIMain& main, GameObject&) {
  if (name == "offline") {
    // Two hours away from stage 40, as far as the limit lets the party go.
    main.offline->Show(40, 60, 0.75f, 45, 5, 45, 12'345, 7200.0);
  } else {
    // Quit on stage 21 with best 21, back after ten and a half minutes: past the limit of
    // 10, so the party stays and is paid for staying.
    main.offline->Show(10, 21, 0.5f, 10, -11, 10, 3'210, 630.0);
  }
  return true;
}

bool OpenAlert(std::string_view, UIMain& main, GameObject&) {
  main.alertPopup->Show(Localize("ui.couponerror"), Localize("message.networkerror"), true);
  return true;
}

bool OpenAdvert(std::string_view name, UIMain&, GameObject&) {
  ADMaster& adverts = ADMaster::Instance();
  if (name == "video") {
    adverts.ShowRewardedVideo({}, {});
  } else {
    adverts.InterstitialEnableTime = {};
    adverts.ShowInterstitial();
  }
  return true;
}

// A video gift, a greeting, one about to go and one gone; counted as the login reported,
// so the button answers from the cache.
bool OpenPost(std::string_view, UIMain&, GameObject& hub) {
  ServerMaster& master = ServerMaster::Instance();
  const DateTime now = master.Time();
  master.PostInfo = {
      {"showcase-1", true, "postkey.adgift", true, RewardType::Gem, 30, now.AddDays(3)},
      {"showcase-2", true, "postkey.welcome", false, RewardType::Gold, 5000, now.AddHours(20.5)},
      {"showcase-3", false, "Thanks for playing!", false, RewardType::NCoupon, 300,
       now.AddMinutes(30)},
      {"showcase-4", false, "Weekend event", false, RewardType::ADSkip, 3, now},
  };
  master.PostCount = static_cast<int32_t>(master.PostInfo.size());
  return Tap(hub, "ButtonPost");
}

bool OpenRanking(std::string_view, UIMain& main, GameObject& hub) {
  ServerMaster& master = ServerMaster::Instance();
  const DateTime now = master.Time();
  const auto& heroes = GameDefinitions::Shared().CharacterDataList();
  if (heroes.size() < 5) return false;
  const auto party = [&heroes](std::size_t first, std::size_t count) {
    RankingData data;
    for (std::size_t i = 0; i < count; ++i)
      data.partyMembers.push_back(
          {heroes[(first + i) % heroes.size()]->id, static_cast<int32_t>((first + i) % 7)});
    return data;
  };
  // The fourth row is the player's, filled in below.
  master.rankers = {{0, "", "Aria", 412, party(0, 5)},     {0, "", "하늘검", 388, party(3, 5)},
                    {0, "", "Kestrel", 350, party(6, 4)},  {},
                    {0, "", "Moonwell", 270, party(2, 5)}, {0, "", "새벽별", 199, {}}};
  // With the party now in the field.
  if (master.nickname.empty()) master.nickname = "Player";
  UserData::Instance().SetLastClearedStage(296);
  main.ranking->RefreshMyRank();
  master.rankers[3] = main.ranking->myCell->info;
  master.myRank = 4;
  // Just fetched: the button reads the cache.
  master.lastRankingCheckTime = now;
  return Tap(hub, "ButtonRanking");
}

// A few lines of each kind, as the channel would have brought them.
bool OpenChat(std::string_view, UIMain&, GameObject& hub) {
  ServerMaster& master = ServerMaster::Instance();
  if (master.openid.empty()) master.openid = "showcase-account";
  if (master.nickname.empty()) master.nickname = "Player";
  std::string legend;
  for (const CharacterData* hero : GameDefinitions::Shared().CharacterDataList())
    if (legend.empty() && hero->grade == 4 && hero->model != nullptr)
      legend = hero->model->assetName;
  ChatMaster& chat = ChatMaster::Instance();
  const std::string mine = master.openid + "," + master.nickname + ",296";
  chat.AddMessage("showcase-1,Aria,412", "Anyone past stage 400 yet?");
  chat.AddMessage(mine, "Almost! Stuck on the boss at 296");
  chat.AddMessage("showcase-2,하늘검,388", "보스 넉백 조심하세요, 공격력 버프 켜고 가세요");
  chat.AddMessage("showcase-3,Kestrel,350", ChatMaster::SpecialGachaGrade4("Kestrel", legend));
  chat.AddMessage("showcase-1,Aria,412", "Congrats Kestrel!");
  chat.AddMessage(mine, "Thanks, trying the speed buff now");
  return Tap(hub, "ButtonChat");
}

bool OpenHeroes(std::string_view name, UIMain&, GameObject& hub) {
  if (!Tap(hub, "ButtonCharacterInfo")) return false;
  if (name == "heroes") return true;
  // The first row's hero, by its info button.
  auto* heroes = hub.GetComponentInChildren<UICharacterInfo>(true);
  if (heroes == nullptr || heroes->cells.empty()) return false;
  return Tap(heroes->cells.front()->buttonInfo);
}

// Heroes laid in the result cards as a draw would leave them, then uncovered by the
// player's tap: the rarest grade alone (a copy the player already had), or ten at once.
bool ShowRevealed(std::string_view name, UICharacterGachaResult& result) {
  std::vector<const CharacterData*> byGrade[CharacterData::kGradeCount];
  for (const CharacterData* hero : GameDefinitions::Shared().CharacterDataList())
    byGrade[std::clamp(hero->grade, 1, CharacterData::kGradeCount) - 1].push_back(hero);
  for (const auto& heroes : byGrade)
    if (heroes.empty()) return false;
  UserData& user = UserData::Instance();
  const auto infoOf = [&user](const CharacterData& hero) -> CharacterInfo& {
    for (CharacterInfo* info : user.Characters())
      if (info->id == hero.id) return *info;
    return *user.Characters().front();
  };
  const auto lay = [&user, &infoOf](UICharacterGachaResultCell& cell, const CharacterData& hero) {
    CharacterInfo* info = &infoOf(hero);
    user.AddCharacter(*info, 1);
    cell.SetCell(hero);
    cell.ShowCopies(info->count, info->awaken);
    cell.gameObject().SetActive(true);
  };
  result.gameObject().SetActive(true);
  if (name == "summonrarest") {
    const CharacterData& legend = *byGrade[CharacterData::kGradeCount - 1].front();
    user.AddCharacter(infoOf(legend), 2);
    lay(*result.cell, legend);
    return Tap(result.cell->button);
  }
  // Grades as an offer might deal them, one of them twice.
  constexpr int kGrades[] = {1, 2, 1, 3, 1, 2, 4, 1, 2, 1};
  std::size_t next[CharacterData::kGradeCount] = {};
  for (std::size_t i = 0; i < std::size(kGrades) && i < result.cells.size(); ++i) {
    const auto& heroes = byGrade[kGrades[i] - 1];
    lay(*result.cells[i],
        *heroes[next[kGrades[i] - 1]++ % std::min<std::size_t>(heroes.size(), 2)]);
  }
  result.objectAllOpenButton->SetActive(true);
  return Tap(result.objectAllOpenButton->GetComponent<Button>());
}

bool OpenShop(std::string_view name, UIMain&, GameObject& hub) {
  if (!Tap(hub, "ButtonShop")) return false;
  auto* shop = hub.GetComponentInChildren<UIShop>(true);
  if (shop == nullptr) return false;
  if (name != "shop" && !Tap(shop->gameObject(), "TabCharacter")) return false;
  if (name != "summonresult" && name != "summonrarest" && name != "summonopenall") return true;
  auto* summons = hub.GetComponentInChildren<UICharacterGacha>(true);
  if (summons == nullptr || summons->cells.empty()) return false;
  if (name != "summonresult") return ShowRevealed(name, *summons->resultView);
  // A sample draw paid for by the showcase itself.
  UICharacterGachaCell& offer = *summons->cells.front();
  UserData::Instance().AddCost(offer.data->costType, offer.data->price);
  return Tap(offer.gameObject(), "ButtonGacha");
}

// The screens of the game scene, each brought up by its opener; a name's order here is its
// order in Names().
// Moving the save: the code as the backend's answer shows it, the code entry, and the
// confirmation with a save from a player further on.
bool OpenTransfer(std::string_view name, UIMain&, GameObject& hub) {
  if (!Tap(hub, "ButtonSetting")) return false;
  auto* popup = hub.GetComponentInChildren<UISettingPopup>(true);
  if (popup == nullptr) return false;
  if (name == "transfercode") {
    popup->ShowTransferCode("K7QM3XRT9WHB", ServerMaster::Instance().Time().AddHours(24.0));
    return true;
  }
  if (!Tap(popup->gameObject(), "Box/LoadDataButton")) return false;
  if (name == "loaddata") return true;
  popup->ShowConfirmation("K7QM3XRT9WHB", {{"lastplayingstage", 148},
                                           {"lastclearedstage", 152},
                                           {"gold", 987654},
                                           {"c_count_11001", 3},
                                           {"c_count_21001", 1}});
  return true;
}

struct Showcase {
  std::string_view name;
  bool (*open)(std::string_view name, UIMain& main, GameObject& hub);
};
constexpr Showcase kScreens[] = {
    {"main", [](std::string_view, UIMain&, GameObject&) { return true; }},
    // A first start: the guide at each of its steps.
    {"guide", OpenGuide},
    {"guideboss", OpenGuide},
    {"guidesummons", OpenGuide},
    // The boss called at once, as the full kill counter lets the player call it.
    {"boss",
     [](std::string_view, UIMain&, GameObject&) {
       if (StageMaster::instance == nullptr) return false;
       StageMaster::instance->TryBoss();
       return true;
     }},
    {"low", OpenLow},
    {"buff", OpenBuff},
    {"attendance",
     [](std::string_view, UIMain&, GameObject& hub) { return Tap(hub, "ButtonAttendance"); }},
    {"attendanceclaim", OpenAttendanceClaim},
    {"reset", OpenReset},
    {"resetstages", OpenReset},
    {"bossreward", OpenBossReward},
    {"bossrewardtreasure", OpenBossReward},
    {"offline", OpenOffline},
    {"offlinestay", OpenOffline},
    {"alert", OpenAlert},
    {"video", OpenAdvert},
    {"interstitial", OpenAdvert},
    {"heroes", OpenHeroes},
    {"details", OpenHeroes},
    {"treasures",
     [](std::string_view, UIMain&, GameObject& hub) { return Tap(hub, "ButtonTreasure"); }},
    {"shop", OpenShop},
    {"summons", OpenShop},
    {"summonresult", OpenShop},
    {"summonrarest", OpenShop},
    {"summonopenall", OpenShop},
    {"settings",
     [](std::string_view, UIMain&, GameObject& hub) { return Tap(hub, "ButtonSetting"); }},
    {"transfercode", OpenTransfer},
    {"loaddata", OpenTransfer},
    {"loadconfirm", OpenTransfer},
    {"post", OpenPost},
    {"ranking", OpenRanking},
    {"chat", OpenChat},
};
// And those of the title scene.
constexpr std::string_view kTitleScreens[] = {"title", "nickname"};

}  // namespace

const std::vector<std::string_view>& ScreenShowcase::Names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const Showcase& screen : kScreens) all.push_back(screen.name);
    all.insert(all.end(), std::begin(kTitleScreens), std::end(kTitleScreens));
    return all;
  }();
  return names;
}

bool ScreenShowcase::OnTitle(std::string_view name) {
  return std::find(std::begin(kTitleScreens), std::end(kTitleScreens), name) !=
         std::end(kTitleScreens);
}

bool ScreenShowcase::Open(std::string_view name) {
  if (OnTitle(name)) {
    GameObject* canvas = GameObject::FindInScenes("TitleCanvas");
    UILogo* logo = canvas != nullptr ? canvas->GetComponentInChildren<UILogo>(true) : nullptr;
    if (logo == nullptr) return false;
    // A first launch: no nickname yet, so the start button asks for one.
    return name != "nickname" || Tap(logo->startGameButton);
  }
  UIMain* main = UIMain::Instance();
  if (main == nullptr || StageMaster::instance == nullptr) return false;
  // The other pictures show the screens as a player who knows the way sees them, whatever
  // the save says of the guide; the save is left as it is.
  if (UIGuide::instance != nullptr) UIGuide::instance->gameObject().SetActive(false);
  for (const Showcase& screen : kScreens) {
    if (screen.name == name) return screen.open(name, *main, main->gameObject());
  }
  return false;
}

}  // namespace vanguard
