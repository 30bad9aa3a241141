#include "app/screen_showcase.h"

#include <cstddef>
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
#include "progress/passive_master.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_info.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_alert_popup.h"
#include "screens/play/boss_reward_popup.h"
#include "screens/play/ui_main.h"
#include "screens/play/ui_offline.h"
#include "screens/play/ui_stage_reset.h"
#include "screens/shop/ui_logo.h"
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

}  // namespace

const std::vector<std::string_view>& ScreenShowcase::Names() {
  static const std::vector<std::string_view> names = {
      "main",         "low",         "buff",         "attendance",
      "reset",        "resetstages", "bossreward",   "bossrewardtreasure",
      "offline",      "offlinestay", "alert",        "video",
      "interstitial", "heroes",      "details",      "treasures",
      "shop",         "summons",     "summonresult", "settings",
      "post",         "ranking",     "chat",         "title",
      "nickname"};
  return names;
}

bool ScreenShowcase::OnTitle(std::string_view name) {
  return name == "title" || name == "nickname";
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
  const int32_t stage = StageMaster::instance->stageNumber;
  GameObject& hub = main->gameObject();
  if (name == "main") return true;
  if (name == "low") {
    // Opened mid-buff: a power video watched five minutes ago.
    UserData::Instance().SetEnablePowerBuffTime(ServerMaster::Instance().Time().AddMinutes(25.0));
    return Tap(hub, "ButtonLow");
  } else if (name == "buff") {
    // A few bonuses, one of them as wide a number as a cell has to hold.
    if (PassiveMaster::instance != nullptr) {
      PassiveMaster::instance->AddPassive("showcase", PassiveType::AttackRate_Total, 12.3457f);
      PassiveMaster::instance->AddPassive("showcase", PassiveType::CriticalDamage_theif, 0.25f);
      PassiveMaster::instance->AddPassive("showcase", PassiveType::MoveSpeed_Grade4, 0.075f);
    }
    return Tap(hub, "ButtonBuff");
  } else if (name == "attendance") {
    return Tap(hub, "ButtonAttendance");
  } else if (name == "reset" || name == "resetstages") {
    // Opened directly: the main screen's button only opens it from stage 10 on.
    if (!ScreenOpeners::Open(ScreenNames::resetScreen)) return false;
    if (name == "resetstages") {
      // The restart stages listed, those not yet earned among them.
      auto* reset = hub.GetComponentInChildren<UIStageReset>(true);
      if (reset == nullptr || reset->dropdown == nullptr) return false;
      const Vector2 centre = RectInCanvas(*reset->dropdown->gameObject().rectTransform()).center();
      EventSystem::Current().PointerDown(centre);
      EventSystem::Current().PointerUp(centre);
      return reset->dropdown->IsExpanded();
    }
  } else if (name == "bossreward") {
    main->uiStageBossReward->ShowReward({stage, RewardType::NCoupon, 3, 0});
  } else if (name == "bossrewardtreasure") {
    const auto& treasures = GameDefinitions::Shared().TreasureDataList();
    if (treasures.empty()) return false;
    main->uiStageBossReward->ShowReward({stage, RewardType::Treasure, 1, treasures.front()->id});
  } else if (name == "offline") {
    // Two hours away from stage 40, as far as the limit lets the party go.
    main->offline->Show(40, 60, 0.75f, 45, 5, 45, 12'345, 7200.0);
  } else if (name == "offlinestay") {
    // Quit on stage 21 with best 21, back after ten and a half minutes: past the limit of
    // 10, so the party stays and is paid for staying.
    main->offline->Show(10, 21, 0.5f, 10, -11, 10, 3'210, 630.0);
  } else if (name == "alert") {
    main->alertPopup->Show(Localize("ui.couponerror"), Localize("message.networkerror"), true);
  } else if (name == "video" || name == "interstitial") {
    ADMaster& adverts = ADMaster::Instance();
    if (name == "video") {
      adverts.ShowRewardedVideo({}, {});
    } else {
      adverts.InterstitialEnableTime = {};
      adverts.ShowInterstitial();
    }
  } else if (name == "post" || name == "ranking") {
    ServerMaster& master = ServerMaster::Instance();
    const DateTime now = master.Time();
    if (name == "post") {
      // A video gift, a greeting, one about to go and one gone; counted as the login
      // reported, so the button answers from the cache.
      master.PostInfo = {
          {"showcase-1", true, "postkey.adgift", true, RewardType::Gem, 30, now.AddDays(3)},
          {"showcase-2", true, "postkey.welcome", false, RewardType::Gold, 5000,
           now.AddHours(20.5)},
          {"showcase-3", false, "Thanks for playing!", false, RewardType::NCoupon, 300,
           now.AddMinutes(30)},
          {"showcase-4", false, "Weekend event", false, RewardType::ADSkip, 3, now},
      };
      master.PostCount = static_cast<int32_t>(master.PostInfo.size());
      return Tap(hub, "ButtonPost");
    } else {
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
      main->ranking->RefreshMyRank();
      master.rankers[3] = main->ranking->myCell->info;
      master.myRank = 4;
      // Just fetched: the button reads the cache.
      master.lastRankingCheckTime = now;
      return Tap(hub, "ButtonRanking");
    }
  } else if (name == "chat") {
    // A few lines of each kind, as the channel would have brought them.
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
  } else if (name == "settings") {
    return Tap(hub, "ButtonSetting");
  } else if (name == "heroes" || name == "details") {
    if (!Tap(hub, "ButtonCharacterInfo")) return false;
    if (name == "heroes") return true;
    // The first row's hero, by its info button.
    auto* heroes = hub.GetComponentInChildren<UICharacterInfo>(true);
    if (heroes == nullptr || heroes->cells.empty()) return false;
    return Tap(heroes->cells.front()->buttonInfo);
  } else if (name == "treasures") {
    return Tap(hub, "ButtonTreasure");
  } else if (name == "shop" || name == "summons" || name == "summonresult") {
    if (!Tap(hub, "ButtonShop")) return false;
    auto* shop = hub.GetComponentInChildren<UIShop>(true);
    if (shop == nullptr) return false;
    if (name != "shop" && !Tap(shop->gameObject(), "TabCharacter")) return false;
    if (name == "summonresult") {
      auto* summons = hub.GetComponentInChildren<UICharacterGacha>(true);
      if (summons == nullptr || summons->cells.empty()) return false;
      // A sample draw paid for by the showcase itself.
      UICharacterGachaCell& offer = *summons->cells.front();
      UserData::Instance().AddCost(offer.data->costType, offer.data->price);
      return Tap(offer.gameObject(), "ButtonGacha");
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace vanguard
