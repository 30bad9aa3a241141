#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vanguard {

// Every key of the local save, in one place: the save outlives any build of the game, so
// these texts never change. Integers and flags use the store's integer (a flag is true only
// when it holds exactly 1), volumes the store's float, and date-times a text of the decimal
// tick count where "0" (also the default) means not set.
class SaveKeys final {
 public:
  // Balances (integer, default 0).
  static constexpr std::string_view gold = "gold";
  static constexpr std::string_view gem = "gem";
  static constexpr std::string_view resetPoint = "resetpoint";
  static constexpr std::string_view adSkip = "adskip";
  static constexpr std::string_view premiumTicket = "premiumticket";
  static constexpr std::string_view nCoupon = "ncoupon";
  static constexpr std::string_view pCoupon = "pcoupon";

  // Passes (flag, default 0) and buff switches (flag, default 1).
  static constexpr std::string_view adSkipPass = "adskippass";
  static constexpr std::string_view gameSpeedPass = "gamespeedpass";
  static constexpr std::string_view autoBossPass = "autobosspass";
  static constexpr std::string_view powerPass = "powerpass";
  static constexpr std::string_view enableGameSpeed = "enablegamespeed";
  static constexpr std::string_view enableAutoBoss = "enableautoboss";
  static constexpr std::string_view enablePower = "enablepower";

  // Date-times (tick-count text, default "0").
  static constexpr std::string_view enableGameSpeedBuffTime = "enablegamespeedbufftime";
  static constexpr std::string_view enableAutoBossBuffTime = "enableautobossbufftime";
  static constexpr std::string_view enablePowerBuffTime = "enablepowerbufftime";
  static constexpr std::string_view lastResetTime = "lastresettime";
  static constexpr std::string_view lastADTime = "lastadtime";
  static constexpr std::string_view lastADGemTime = "lastadgemtime";
  static constexpr std::string_view lastPlayingTime = "lastplayingtime";
  static constexpr std::string_view lastAttendanceReceivedTime = "lastattendancereceivedtime";
  static constexpr std::string_view notSetTime = "0";

  // Counters (integer; default 0 unless noted).
  static constexpr std::string_view resetCount = "resetcount";
  static constexpr std::string_view todayResetCount = "todayresetcount";
  static constexpr std::string_view todayADCount = "todayadcount";
  static constexpr std::string_view todayADGemCount = "todayadgemcount";
  static constexpr std::string_view attendance = "attendance";
  static constexpr std::string_view clearedQuestCount = "clearedquestcount";
  static constexpr std::string_view lastPlayingStage = "lastplayingstage";  // default 1
  static constexpr std::string_view lastClearedStage = "lastclearedstage";  // default 1

  // Party slots 1 to 10: "partymember1" ... "partymember10".
  static constexpr std::string_view partyMemberPrefix = "partymember";

  // Per-entity patterns; "{0}" is the decimal id or the enumerator name.
  static constexpr std::string_view levelKey = "c_level_{0}";
  static constexpr std::string_view awakenKey = "c_awaken_{0}";
  static constexpr std::string_view countKey = "c_count_{0}";
  static constexpr std::string_view treaureLevelKey = "t_level_{0}";
  static constexpr std::string_view questTypeKey = "questtype_{0}";

  // Marks the player as left out of the ranking upload; set once, never cleared.
  static constexpr std::string_view banned = "banned";
  // Only its presence matters: the store-review prompt has been asked for.
  static constexpr std::string_view inAppReview = "inappreview";
  // The first-start guide's step (integer): 0 to 2 while it runs, 3 once finished or
  // skipped; written at the first start, so its absence marks a save older than the guide.
  static constexpr std::string_view guideStep = "guidestep";

  // Keys of the other services.
  static constexpr std::string_view nickname = "nickname";    // text, "Player" when read absent
  static constexpr std::string_view push = "push";            // flag, default 1
  static constexpr std::string_view bgm = "bgm";              // flag, default 1
  static constexpr std::string_view sfx = "sfx";              // flag, default 1
  static constexpr std::string_view bgmVolume = "bgmvolume";  // float, default 1.0
  static constexpr std::string_view sfxVolume = "sfxvolume";  // float, default 0.3
  static constexpr std::string_view textSize = "textsize";    // integer step, default 0
  static constexpr std::string_view reducedMotion = "reducedmotion";  // flag, default 0

  // This device's own settings (sound, notifications, text size, motion) rather than the
  // player's progress: they stay on the device when a save arrives from another.
  static bool IsDeviceSetting(std::string_view key);

  // A pattern with its "{0}" replaced: Of(levelKey, 51001) is "c_level_51001".
  static std::string Of(std::string_view pattern, int32_t id);
  static std::string Of(std::string_view pattern, std::string_view name);
  // The same into a kept string, reusing its room: for the keys written at every turn of
  // play, which are too long for a string's own buffer.
  static void Into(std::string& key, std::string_view pattern, std::string_view name);
  // "partymember1" for slot index 0, up to "partymember10" for index 9.
  static std::string PartyMember(int32_t slotIndex);
};

}  // namespace vanguard
