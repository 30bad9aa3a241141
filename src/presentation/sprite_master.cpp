/*
 * Holds the shared sprites in compile-time tables and answers questions about them in two ways.
 * Each SpriteMaster copies the names into its own lists, which the getters index by enumeration
 * value or by grade minus one, while the static lookups search one joined table by sprite name. A
 * name from a getter can therefore be handed to Find, SpriteSize or Glyph to learn how it is
 * drawn. Constructing a SpriteMaster also claims the static instance and installs SpriteSize as
 * the image size lookup; OnDestroy gives both up.
 */
#include "presentation/sprite_master.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/ui/image.h"
#include "presentation/theme.h"

namespace vanguard {

namespace {

// The same square as defaultSpriteSize, so a listed icon and an unlisted one are sized alike.
constexpr Vector2 kIcon{128.0f, 128.0f};
constexpr Vector2 kPanel{256.0f, 256.0f};

using Asset = SpriteMaster::SpriteAsset;

// The order is part of the data: classList is copied from this table and indexed by the ClassType
// value, so moving an entry changes which class shows which icon. A new class needs its entry at
// the position of its value.
constexpr std::array kClassSprites{
    Asset{"class_fighter", "👊", kIcon},     Asset{"class_knight", "🛡️", kIcon},
    Asset{"class_witch", "🔮", kIcon},       Asset{"class_archer", "🏹", kIcon},
    Asset{"class_priest", "✝️", kIcon}, Asset{"class_theif", "🗡️", kIcon},
    Asset{"class_lancer", "🔱", kIcon},
};
constexpr std::array kGradeMarkSprites{
    Asset{"grade_mark_1", "🥉", kIcon},
    Asset{"grade_mark_2", "🥈", kIcon},
    Asset{"grade_mark_3", "🥇", kIcon},
    Asset{"grade_mark_4", "👑", kIcon},
};
// These entries have no glyph, so the colour is what sets them apart. It comes from the theme's
// grade colours, the same source as gradeColorList, which keeps a panel and its grade colour in
// step.
constexpr std::array kGradeBackgroundSprites{
    Asset{"grade_background_1", "", kPanel, kTheme.grades[0]},
    Asset{"grade_background_2", "", kPanel, kTheme.grades[1]},
    Asset{"grade_background_3", "", kPanel, kTheme.grades[2]},
    Asset{"grade_background_4", "", kPanel, kTheme.grades[3]},
};
constexpr std::array kGradeMarkBackgroundSprites{
    Asset{"grade_mark_background_1", "", kIcon, kTheme.grades[0]},
    Asset{"grade_mark_background_2", "", kIcon, kTheme.grades[1]},
    Asset{"grade_mark_background_3", "", kIcon, kTheme.grades[2]},
    Asset{"grade_mark_background_4", "", kIcon, kTheme.grades[3]},
};
// Indexed by the CostType value through costList, so entries must stay in the order of that
// enumeration.
constexpr std::array kCostSprites{
    Asset{"cost_gold", "🪙", kIcon},       Asset{"cost_resetpoint", "🌀", kIcon},
    Asset{"cost_gem", "💎", kIcon},           Asset{"cost_ncoupon", "🎫", kIcon},
    Asset{"cost_pcoupon", "🎟️", kIcon}, Asset{"cost_adskip", "⏩", kIcon},
    Asset{"cost_premiumticket", "🎁", kIcon}, Asset{"cost_ad", "📺", kIcon},
};
constexpr std::array kTreasureBackgroundSprites{
    Asset{"treasure_background_1", "", kPanel, kTheme.grades[0]},
    Asset{"treasure_background_2", "", kPanel, kTheme.grades[1]},
    Asset{"treasure_background_3", "", kPanel, kTheme.grades[2]},
    Asset{"treasure_background_4", "", kPanel, kTheme.grades[3]},
};

// Treasure icons, by the icon name their definitions give.
constexpr std::array kTreasureIconSprites{
    Asset{"treasure_ember_ring", "💍", kIcon},
    Asset{"treasure_owl_monocle", "🧐", kIcon},
    Asset{"treasure_swift_boots", "👢", kIcon},
    Asset{"treasure_drum", "🥁", kIcon},
    Asset{"treasure_coin_purse", "👛", kIcon},
    Asset{"treasure_iron_gauntlet", "🧤", kIcon},
    Asset{"treasure_oath_banner", "🚩", kIcon},
    Asset{"treasure_cinder_grimoire", "📕", kIcon},
    Asset{"treasure_fletch_kit", "🪶", kIcon},
    Asset{"treasure_chapel_candle", "🕯️", kIcon},
    Asset{"treasure_velvet_mask", "🎭", kIcon},
    Asset{"treasure_lance_pennant", "🎏", kIcon},
    Asset{"treasure_centurion_crest", "🪖", kIcon},
    Asset{"treasure_anchor_charm", "⚓", kIcon},
    Asset{"treasure_giant_tooth", "🦷", kIcon},
    Asset{"treasure_dream_lantern", "🏮", kIcon},
    Asset{"treasure_phoenix_ash", "🔥", kIcon},
    Asset{"treasure_novice_medal", "🎖️", kIcon},
    Asset{"treasure_veteran_medal", "🏅", kIcon},
    Asset{"treasure_heroic_medal", "🥇", kIcon},
    Asset{"treasure_legend_medal", "🏆", kIcon},
    Asset{"treasure_abyss_shard", "🌑", kIcon},
    Asset{"treasure_second_sunrise", "🌅", kIcon},
    Asset{"treasure_storm_spur", "⚡", kIcon},
    Asset{"treasure_dawn_bell", "🔔", kIcon},
    Asset{"treasure_lucky_calendar", "📆", kIcon},
    Asset{"treasure_pilgrim_badge", "📛", kIcon},
    Asset{"treasure_resting_hourglass", "⏳", kIcon},
    Asset{"treasure_lucky_coin", "🍀", kIcon},
    Asset{"treasure_phoenix_feather", "🪽", kIcon},
    Asset{"treasure_sage_prism", "🔷", kIcon},
    Asset{"treasure_warlord_horn", "📯", kIcon},
    Asset{"treasure_quicksand_vial", "🧪", kIcon},
    Asset{"treasure_merchant_ledger", "📒", kIcon},
    Asset{"treasure_rebirth_lotus", "🪷", kIcon},
    Asset{"treasure_tempo_metronome", "🎵", kIcon},
    Asset{"treasure_recruit_whistle", "📣", kIcon},
    Asset{"treasure_smith_anvil", "🔨", kIcon},
    Asset{"treasure_amethyst_crown", "👑", kIcon},
    Asset{"treasure_star_quiver", "🌟", kIcon},
    Asset{"treasure_timekeeper_gem", "💠", kIcon},
    Asset{"treasure_wanderer_map", "🗺️", kIcon},
    Asset{"treasure_warp_clock", "⏰", kIcon},
    Asset{"treasure_dragon_scale", "🐉", kIcon},
    Asset{"treasure_gilded_horseshoe", "🧲", kIcon},
    Asset{"treasure_sponsor_token", "🪙", kIcon},
};
// The scene's own pieces: the boss marker on the health bar and the level-up button.
constexpr std::array kSceneSprites{
    Asset{"icon_monster", "👹", kIcon},
    Asset{"button_levelup", "", kPanel, kTheme.button.levelUp},
};

// Concatenates the tables at compile time. The array length is the sum of the list lengths, so a
// table can grow without a count being kept by hand; at least one list must be passed, because a
// fold over + has no value for an empty pack.
template <size_t... N>
constexpr auto Join(const std::array<Asset, N>&... lists) {
  std::array<Asset, (N + ...)> all{};
  // Offset where the next list starts. The comma fold runs left to right, so the 7 class sprites
  // land at 0, the 4 grade marks at 7 and the grade backgrounds at 11.
  size_t next = 0;
  ((std::copy(lists.begin(), lists.end(), all.begin() + next), next += N), ...);
  return all;
}

// A new table must be added here as well, or its sprites are unknown to Find, get the default size
// and have no glyph. Names should stay unique across the tables, since Find stops at the first
// match.
constexpr auto kAllSprites =
    Join(kClassSprites, kGradeMarkSprites, kGradeBackgroundSprites, kGradeMarkBackgroundSprites,
         kCostSprites, kTreasureBackgroundSprites, kTreasureIconSprites, kSceneSprites);

// Copies just the names, in table order; size, glyph and colour stay in the table and are found
// again by name.
template <size_t N>
std::vector<std::string> Names(const std::array<Asset, N>& list) {
  std::vector<std::string> names;
  names.reserve(N);
  for (const Asset& asset : list) names.emplace_back(asset.name);
  return names;
}

// An index outside a list is a caller's mistake; it gets an empty entry and a log line
// rather than a read past the end.
template <typename T>
const T& At(const std::vector<T>& list, int64_t index, std::string_view what) {
  // Static because it is returned by reference and must outlive the call. There is one per element
  // type: an empty string for sprite names and a default Color for the grade colours.
  static const T none{};
  // With four entries the valid indices are 0 to 3, so grade 0, arriving as -1, and grade 5,
  // arriving as 4, both end here. The negative test also has to come before the cast to size_t
  // below.
  if (index < 0 || index >= static_cast<int64_t>(list.size())) {
    Debug::LogError("SpriteMaster has no " + std::string(what) + " at index " +
                    std::to_string(index));
    return none;
  }
  return list[static_cast<size_t>(index)];
}

}  // namespace

SpriteMaster::SpriteMaster()
    : classList(Names(kClassSprites)),
      gradeMarkList(Names(kGradeMarkSprites)),
      gradeBackgroundList(Names(kGradeBackgroundSprites)),
      gradeMarkBackgroundList(Names(kGradeMarkBackgroundSprites)),
      gradeColorList(kTheme.grades.begin(), kTheme.grades.end()),
      costList(Names(kCostSprites)),
      treasureBackgroundGradeSprites(Names(kTreasureBackgroundSprites)) {
  instance = this;
  // The setter hands back the lookup it replaces, which is kept for OnDestroy. SpriteSize is
  // static, so the installed lookup holds no pointer to this object.
  previousLookup_ = Image::SetSpriteSizeLookup(&SpriteMaster::SpriteSize);
}

// Covers an object destroyed without an earlier OnDestroy call; after an earlier one, the check
// inside makes this a no-op.
SpriteMaster::~SpriteMaster() {
  OnDestroy();
}

void SpriteMaster::OnDestroy() {
  // Stops a second call, and also a SpriteMaster that a later one has replaced, from clearing the
  // newer instance or its size lookup.
  if (instance != this) return;
  instance = nullptr;
  Image::SetSpriteSizeLookup(std::move(previousLookup_));
}

// The reference points into classList, so it holds only until that list is changed or this object
// goes.
const std::string& SpriteMaster::GetClass(ClassType type) const {
  return At(classList, static_cast<int64_t>(type), "class icon");
}

const std::string& SpriteMaster::GetCost(CostType type) const {
  return At(costList, static_cast<int64_t>(type), "currency icon");
}

const std::string& SpriteMaster::GetGradeMark(int32_t grade) const {
  // Grades start at 1 and the list at 0. Widening to 64 bits before subtracting keeps even the
  // lowest int32_t from overflowing, so a bad grade reaches the range check intact.
  return At(gradeMarkList, int64_t{grade} - 1, "grade mark");
}

const std::string& SpriteMaster::GetGradeBackground(int32_t grade) const {
  return At(gradeBackgroundList, int64_t{grade} - 1, "grade background");
}

const std::string& SpriteMaster::GetGradeMarkBackground(int32_t grade) const {
  return At(gradeMarkBackgroundList, int64_t{grade} - 1, "grade mark background");
}

Color SpriteMaster::GetGradeColor(int32_t grade) const {
  return At(gradeColorList, int64_t{grade} - 1, "grade colour");
}

const std::string& SpriteMaster::GetTreasureBackgroundGradeSprites(int32_t grade) const {
  return At(treasureBackgroundGradeSprites, int64_t{grade} - 1, "treasure background");
}

void SpriteMaster::SetImageSprite(Image& image, const std::string& sprite, float size) {
  image.SetSpriteAtSize(sprite, size);
}

// Goes through costList, so a list replaced by the scene takes effect here; a value outside it
// passes an empty sprite name on.
void SpriteMaster::SetImageSprite(Image& image, CostType type, float size) const {
  SetImageSprite(image, GetCost(type), size);
}

// A view of the built-in table, valid for the whole run. Names a scene puts into the public lists
// do not appear in it.
std::span<const SpriteMaster::SpriteAsset> SpriteMaster::Sprites() {
  return kAllSprites;
}

// A linear search for an exact, case-sensitive match. The pointer leads into the constant table,
// so the caller may keep it and must not delete it.
const SpriteMaster::SpriteAsset* SpriteMaster::Find(std::string_view sprite) {
  const auto found = std::find_if(kAllSprites.begin(), kAllSprites.end(),
                                  [&](const Asset& asset) { return asset.name == sprite; });
  return found != kAllSprites.end() ? &*found : nullptr;
}

// For example, "grade_background_1" gives 256 by 256, "cost_gold" gives 128 by 128, and a name in
// no table falls back to defaultSpriteSize.
std::optional<Vector2> SpriteMaster::SpriteSize(std::string_view sprite) {
  if (sprite.empty()) return std::nullopt;
  const SpriteAsset* asset = Find(sprite);
  return asset != nullptr ? asset->size : defaultSpriteSize;
}

// A listed panel and an unknown name both give an empty view; a caller that must tell them apart
// needs Find.
std::string_view SpriteMaster::Glyph(std::string_view sprite) {
  const SpriteAsset* asset = Find(sprite);
  return asset != nullptr ? asset->glyph : std::string_view{};
}

}  // namespace vanguard
