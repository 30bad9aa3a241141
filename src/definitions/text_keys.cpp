#include "definitions/text_keys.h"

#include <array>
#include <cctype>
#include <string_view>

#include "definitions/character_data.h"
#include "definitions/enums.h"

namespace vanguard {
namespace {

struct FixedKey {
  std::string_view key;
  int32_t arguments;
};

// Keys written out in the screens, in the order of the screens that use them.
constexpr std::array kFixedKeys{
    // shared toasts and alerts
    FixedKey{"message.notenoughcosttype", 1},  // currency name
    FixedKey{"message.networkerror", 0},
    FixedKey{"message.delay", 0},
    FixedKey{"ui.okay", 0},
    FixedKey{"ui.cancel", 0},
    // battle
    FixedKey{"message.appearboss", 0},
    FixedKey{"boss.knockback", 0},
    FixedKey{"ui.stage", 0},
    FixedKey{"ui.bossstage", 0},
    FixedKey{"ui.sec", 0},
    // main screen and lower panel
    FixedKey{"ui.tryboss", 0},
    FixedKey{"ui.levelup", 0},
    FixedKey{"ui.levelup.pop", 1},         // the hero's new level
    FixedKey{"ui.treasuredrop.level", 1},  // a dropped treasure's level after the drop
    FixedKey{"ui.infinity", 0},
    FixedKey{"ui.low.stage", 1},         // stage number
    FixedKey{"message.cannotreset", 1},  // first stage that allows a rebirth
    // the first-start guide
    FixedKey{"ui.guide.step", 2},  // this step, the number of steps
    FixedKey{"ui.guide.levelup", 0},
    FixedKey{"ui.guide.boss", 0},
    FixedKey{"ui.guide.summons", 0},
    FixedKey{"ui.guide.skip", 0},
    FixedKey{"ui.guide.done", 0},
    // bonus overview
    FixedKey{"ui.buff.title", 0},
    FixedKey{"ui.buff.all", 0},
    FixedKey{"ui.buff.attackpower", 0},
    FixedKey{"ui.buff.attackspeed", 0},
    FixedKey{"ui.buff.criticalchance", 0},
    FixedKey{"ui.buff.criticaldamage", 0},
    FixedKey{"ui.buff.movespeed", 0},
    FixedKey{"ui.buff.regist", 0},
    // rebirth
    FixedKey{"message.reset50stage", 0},
    FixedKey{"message.reset100stage", 0},
    FixedKey{"message.reset200stage", 0},  // the restart at stage 150 keeps this key
    FixedKey{"ui.dailyresetdesc", 2},      // rebirths today, daily limit
    FixedKey{"ui.todayresetdisabled", 4},  // daily limit, hours, minutes, seconds
    FixedKey{"ui.reset.gold", 0},
    FixedKey{"ui.reset.point", 0},
    // boss reward and offline earnings
    FixedKey{"ui.stagerewardtitle", 1},     // stage
    FixedKey{"ui.offlinereward.stage", 1},  // stage
    FixedKey{"ui.offlinereward.desc2", 1},  // limit in percent
    FixedKey{"ui.offlinereward.my", 1},     // highest stage reached
    FixedKey{"ui.offlinereward.away", 2},   // whole hours away, minutes beyond them
    // attendance
    FixedKey{"ui.attendanceday", 1},  // day
    // local notifications
    FixedKey{"push.title", 0},
    FixedKey{"push.resetdate", 0},
    FixedKey{"push.offline", 0},
    FixedKey{"push.day1", 0},
    FixedKey{"push.day2", 0},
    FixedKey{"push.day3", 0},
    FixedKey{"push.day7", 0},
    // heroes
    FixedKey{"ui.max", 0},
    // summons
    FixedKey{"gacha.desc.count", 1},      // heroes per purchase
    FixedKey{"gacha.desc.count.one", 1},  // 1, the one hero of a single summon
    FixedKey{"gacha.desc.title", 0},
    FixedKey{"message.specialgachagrade4", 2},  // nickname, hero name
    // treasures
    FixedKey{"ui.treasuremaxlevel", 1},   // highest level
    FixedKey{"ui.treasurenextlevel", 1},  // next level
    FixedKey{"treasuredrop.attendance", 0},
    FixedKey{"treasuredrop.minstage", 1},    // first boss stage
    FixedKey{"treasuredrop.onestage", 2},    // boss stage, the same stage again
    FixedKey{"treasuredrop.scopestage", 2},  // first and last boss stage
    // mailbox
    FixedKey{"message.post.done", 0},
    FixedKey{"ui.post.expired", 0},
    FixedKey{"ui.post.day", 1},   // whole days left
    FixedKey{"ui.post.hour", 1},  // whole hours left
    FixedKey{"ui.post.soon", 0},
    // mailbox and ranking: captions
    FixedKey{"ui.post", 0},
    FixedKey{"ui.post.get", 0},
    FixedKey{"ui.post.empty", 0},
    FixedKey{"ui.ranking", 0},
    // shop
    FixedKey{"store.adgem.desc", 2},  // videos paid today, daily limit
    // title screen, nickname and settings
    FixedKey{"ui.stringerror", 0},
    FixedKey{"ui.nickname.stringlentherror", 0},
    FixedKey{"ui.couponerror", 0},
    FixedKey{"ui.coupondone", 0},
    // heroes list and details: captions
    FixedKey{"ui.characterinfo.title", 0},
    FixedKey{"ui.characterinfo.party", 0},
    FixedKey{"ui.characterinfo.info", 0},
    FixedKey{"ui.characterinfo.join", 0},
    FixedKey{"ui.characterinfo.out", 0},
    FixedKey{"ui.characterinfo.levelup", 0},
    FixedKey{"ui.characterinfo.notowned", 0},
    FixedKey{"message.allheroesjoined", 0},
    FixedKey{"ui.details.awaken", 0},
    FixedKey{"ui.details.baseattack", 0},
    FixedKey{"ui.details.attackdelay", 0},
    FixedKey{"ui.details.passives", 0},
    // summon results: captions
    FixedKey{"ui.gacha.close", 0},
    FixedKey{"ui.gacha.openall", 0},
    FixedKey{"ui.gacha.taphint", 0},
    FixedKey{"ui.gacha.new", 0},
    FixedKey{"ui.gacha.duplicate", 0},
    FixedKey{"ui.gacha.copies", 2},  // copies toward the next awakening, copies it needs
    FixedKey{"ui.gacha.awakenmax", 0},
    FixedKey{"ui.gacha.awakenready", 0},
    FixedKey{"ui.gacha.rarest", 0},
    // treasures: captions
    FixedKey{"ui.treasure", 0},
    FixedKey{"ui.treasurebuy", 0},
    FixedKey{"ui.treasurelevelup", 0},
    // shop: captions
    FixedKey{"ui.shop", 0},
    FixedKey{"store.adgem.title", 0},
    FixedKey{"store.adnotice", 0},
    // title, nickname, settings and coupons: captions
    FixedKey{"ui.title.start", 0},
    FixedKey{"ui.title.loading", 0},
    FixedKey{"ui.nickname.title", 0},
    FixedKey{"ui.nickname.placeholder", 0},
    FixedKey{"ui.setting.title", 0},
    FixedKey{"ui.setting.bgm", 0},
    FixedKey{"ui.setting.sfx", 0},
    FixedKey{"ui.setting.push", 0},
    FixedKey{"ui.setting.on", 0},
    FixedKey{"ui.setting.off", 0},
    FixedKey{"ui.setting.textsize", 0},
    FixedKey{"ui.setting.textsize.sample", 0},
    FixedKey{"ui.setting.reducemotion", 0},
    FixedKey{"ui.setting.version", 0},
    FixedKey{"ui.setting.account", 0},
    FixedKey{"ui.setting.movedata", 0},
    FixedKey{"ui.setting.loaddata", 0},
    FixedKey{"ui.coupon", 0},
    FixedKey{"ui.coupon.placeholder", 0},
    FixedKey{"ui.coupon.use", 0},
    // chat: captions
    FixedKey{"ui.chat.title", 0},
    FixedKey{"ui.chat.placeholder", 0},
    FixedKey{"ui.chat.send", 0},
};

std::string Lower(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<TextKey> BuildRequired() {
  std::vector<TextKey> keys;
  for (const FixedKey& fixed : kFixedKeys)
    keys.push_back({std::string(fixed.key), fixed.arguments});
  // Display names of currencies and classes: "ui." and the lower-cased enumerator name.
  for (const std::string_view name : EnumNames(CostType{}))
    keys.push_back({"ui." + Lower(name), 0});
  for (const std::string_view name : EnumNames(ClassType{}))
    keys.push_back({"ui." + Lower(name), 0});
  for (int32_t grade = 1; grade <= CharacterData::kGradeCount; ++grade) {
    keys.push_back({"grade" + std::to_string(grade), 0});
  }
  // The quest panel describes any goal a quest may have.
  for (const std::string_view name : EnumNames(QuestType{})) {
    keys.push_back({std::string(name), TextKeys::kQuestArguments});
  }
  return keys;
}

}  // namespace

const std::vector<TextKey>& TextKeys::Required() {
  static const std::vector<TextKey> keys = BuildRequired();
  return keys;
}

}  // namespace vanguard
