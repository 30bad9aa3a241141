/*
 * Builds and drives one row of a scrolling hero list. Create lays out the widgets once and ties
 * the buttons to the click handlers; SetActions then supplies what joining, leaving, levelling up
 * and opening details do, and SetCharacter draws a hero into the row. The handlers pass the stored
 * info and data to those actions and, except for details, draw the row again through Redraw or
 * RedrawWithCurrentParty, which both end in SetCharacter. Texts and button states are worked out
 * from the hero's entry at each draw. While enabled, the row also redraws when its own hero
 * awakens.
 */
#include "screens/collection/ui_character_info_cell.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "definitions/model_template.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/character_info.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/grade_mark.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

// Free space between rows and above the first one; SetCharacter adds it to the row height when it
// places a row.
constexpr float kRowGap = 8.0f;

// Groups the thousands the way the current culture does and shows no decimals, so 12345 reads
// "12,345" in English.
std::string GroupedDigits(double value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

// The image takes no touches, so a tap on an icon that lies on a button, such as the coin on the
// level-up button, still reaches the button.
Image& CellIcon(GameObject& parent, std::string name, std::string sprite, Vector2 position,
                float size) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, {size, size});
  Image& image = object.AddComponent<Image>(std::move(sprite));
  image.SetRaycastTarget(false);
  return image;
}

// Answers null for an index outside the list, negative ones included, so an empty list or a grade
// of 0 (index -1) leaves the icon as it is instead of reading out of bounds. The pointer leads
// into the list and is good only while the list stays unchanged.
template <typename List>
const std::string* At(const List& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(index)];
}

// The face in its grade frame, with the grade mark and the level on it.
void CreateFace(UICharacterInfoCell& cell, GameObject& row) {
  GameObject& frame =
      ScreenLayout::CreateElement("ImageBackground", row, {-272.0f, 0.0f}, {140.0f, 140.0f});
  cell.imageBackground = &ScreenLayout::AddPanel(frame, Color::white(), false);
  cell.imageFace = &CellIcon(frame, "ImageFace", "", {0.0f, 8.0f}, UICharacterInfoCell::faceSize);
  // An anchor without a picture of its own: SetCharacter hangs the hero's model here, and as a
  // child of the frame it moves with the row.
  cell.parent = &ScreenLayout::CreateElement("ModelAnchor", frame, {0.0f, -40.0f}, {1.0f, 1.0f});
  cell.imageGrade = &CellIcon(frame, "ImageGrade", "", {-50.0f, 50.0f}, 38.0f);
  cell.gradeMark = &GradeMark::Create(frame, {26.0f, 54.0f}, 24.0f);
  GameObject& strip =
      ScreenLayout::CreateElement("LevelStrip", frame, {0.0f, -54.0f}, {140.0f, 32.0f});
  ScreenLayout::AddPanel(strip, kTheme.surface.shadeSoft, false);
  cell.textLevel = &CollectionWidgets::CreateLabel(strip, "TextLevel", {}, {136.0f, 32.0f}, 22);
}

// Who the hero is and what it does.
void CreateIdentity(UICharacterInfoCell& cell, GameObject& row) {
  cell.imageClass = &CellIcon(row, "ImageClass", "", {-172.0f, 52.0f}, 36.0f);
  // Sized so that the longest authored titles ("Gorrim, Mountain Breaker") keep to one line
  // between the class icon and the level-up button.
  cell.textName = &CollectionWidgets::CreateLabel(row, "TextName", {-2.0f, 52.0f}, {296.0f, 40.0f},
                                                  22, kTheme.text.normal, TextAnchor::MiddleLeft);
  cell.textGrade =
      &CollectionWidgets::CreateLabel(row, "TextGrade", {-128.0f, 14.0f}, {120.0f, 30.0f}, 20,
                                      kTheme.text.normal, TextAnchor::MiddleLeft);
  // Holds the class name, not a skill: SetCharacter fills it from data->type.
  cell.textPassiveSkill =
      &CollectionWidgets::CreateLabel(row, "TextPassiveSkill", {10.0f, 14.0f}, {140.0f, 30.0f}, 20,
                                      kTheme.text.muted, TextAnchor::MiddleLeft);
  CellIcon(row, "IconAttackPower", "⚔️", {-172.0f, -22.0f}, 28.0f);
  cell.textAttackPower =
      &CollectionWidgets::CreateLabel(row, "TextAttackPower", {-96.0f, -22.0f}, {116.0f, 30.0f}, 22,
                                      kTheme.text.normal, TextAnchor::MiddleLeft);
  CellIcon(row, "IconAttackSpeed", "⚡", {-16.0f, -22.0f}, 28.0f);
  cell.textAttackSpeed =
      &CollectionWidgets::CreateLabel(row, "TextAttackSpeed", {56.0f, -22.0f}, {110.0f, 30.0f}, 22,
                                      kTheme.text.normal, TextAnchor::MiddleLeft);
}

// The copies towards the next awakening; a hero not owned shows its label instead.
void CreateCellAwakening(UICharacterInfoCell& cell, GameObject& row) {
  // Groups the bar, the count and the upgrade marker, so that hiding this one object hides them
  // together. It has the same place and size as textNoCount below, and SetCharacter shows exactly
  // one of the two.
  GameObject& awaken =
      ScreenLayout::CreateElement("ObjectAwaken", row, {-2.0f, -60.0f}, {296.0f, 34.0f});
  CellIcon(awaken, "IconAwaken", "⭐", {-133.0f, 0.0f}, 28.0f);
  cell.textAwakenLevel = &CollectionWidgets::CreateLabel(
      awaken, "TextAwakenLevel", {-103.0f, 0.0f}, {30.0f, 30.0f}, 22, kTheme.accent.highlight);
  GameObject& bar = ScreenLayout::CreateElement("Bar", awaken, {10.0f, 0.0f}, {186.0f, 26.0f});
  ScreenLayout::AddPanel(bar, kTheme.bar.heroTrack, false);
  GameObject& fillObject = ScreenLayout::CreateStretched("Fill", bar);
  Image& fill = ScreenLayout::AddPanel(fillObject, kTheme.accent.gold, false);
  // Filled horizontally, the image draws the slider's value as a share of its width: 0.6 covers
  // three fifths of the bar.
  fill.SetType(ImageType::Filled);
  fill.SetFillMethod(FillMethod::Horizontal);
  cell.objectAwaken = &awaken.AddComponent<Slider>();
  // The slider is a display here, so the player must not be able to drag it.
  cell.objectAwaken->SetInteractable(false);
  cell.objectAwaken->SetFillImage(&fill);
  cell.textAwakenCount =
      &CollectionWidgets::CreateLabel(bar, "TextAwakenCount", {}, {186.0f, 26.0f}, 18);
  cell.buttonUpgrade = &CollectionWidgets::CreateButton(
      awaken, "ButtonUpgrade", {128.0f, 0.0f}, {38.0f, 34.0f}, kTheme.button.upgrade, "▲", 20);
  cell.textNoCount = &CollectionWidgets::CreateLabel(row, "TextNoCount", {-2.0f, -60.0f},
                                                     {296.0f, 34.0f}, 22, kTheme.text.muted);
  // Set once, because the text is the same for every hero; SetCharacter only switches the label on
  // and off.
  cell.textNoCount->SetText(Localize("ui.characterinfo.notowned"));
}

// The buttons: the level-up with its price, then party and details.
void CreateButtons(UICharacterInfoCell& cell, GameObject& row) {
  // The level-up button spans x 155 to 345, and the smaller buttons below it share that width: 155
  // to 249 for the party button and 251 to 345 for details.
  cell.buttonLevelUp = &CollectionWidgets::CreateButton(
      row, "ButtonLevelUp", {250.0f, 40.0f}, {190.0f, 72.0f}, kTheme.button.heroLevelUp, "");
  GameObject& levelUp = cell.buttonLevelUp->gameObject();
  CollectionWidgets::CreateLabel(levelUp, "Caption", {0.0f, 18.0f}, {180.0f, 26.0f}, 18)
      .SetText(Localize("ui.characterinfo.levelup"));
  CellIcon(levelUp, "IconGold", "cost_gold", {-56.0f, -12.0f}, 28.0f);
  cell.textLevelCost = &CollectionWidgets::CreateLabel(
      levelUp, "TextLevelCost", {14.0f, -12.0f}, {120.0f, 32.0f}, 24, kTheme.accent.highlight);
  cell.buttonJoin =
      &CollectionWidgets::CreateButton(row, "ButtonJoin", {202.0f, -42.0f}, {94.0f, 62.0f},
                                       kTheme.button.join, Localize("ui.characterinfo.join"), 22);
  // Lies exactly over buttonJoin, so the two must not be active together; SetCharacter decides
  // between them by isJoined.
  cell.buttonOutGame =
      &CollectionWidgets::CreateButton(row, "ButtonOutGame", {202.0f, -42.0f}, {94.0f, 62.0f},
                                       kTheme.button.leave, Localize("ui.characterinfo.out"), 22);
  cell.buttonInfo = &CollectionWidgets::CreateButton(row, "ButtonInfo", {298.0f, -42.0f},
                                                     {94.0f, 62.0f}, kTheme.button.heroInfo,
                                                     Localize("ui.characterinfo.info"), 22);
}

}  // namespace

UICharacterInfoCell& UICharacterInfoCell::Create(GameObject& content) {
  GameObject& row = ScreenLayout::CreateElement("UICharacterInfoCell", content, {}, cellSize);
  // Rows hang from the top of the list, one below the other.
  RectTransform& rect = *row.rectTransform();
  // With anchors and pivot on the top edge, a y of 0 puts the row's upper edge on that of the
  // content and negative values move it down. The placement in SetCharacter counts on this.
  rect.SetAnchorMin({0.5f, 1.0f});
  rect.SetAnchorMax({0.5f, 1.0f});
  rect.SetPivot({0.5f, 1.0f});
  ScreenLayout::AddPanel(row, kTheme.surface.heroRow, false);
  // Hidden before the component is added, so that OnEnable waits until the row is first shown.
  row.SetActive(false);
  UICharacterInfoCell& cell = row.AddComponent<UICharacterInfoCell>();
  // The lists are copied once, here. A row built before there is a SpriteMaster keeps them empty,
  // and SetCharacter then sets no grade or class icon.
  if (SpriteMaster::instance != nullptr) {
    cell.spriteListGrade = SpriteMaster::instance->gradeMarkList;
    cell.spriteListClass = SpriteMaster::instance->classList;
  }

  CreateFace(cell, row);
  CreateIdentity(cell, row);
  CreateCellAwakening(cell, row);
  CreateButtons(cell, row);

  // The handlers refer to the cell, and their subscriptions are kept in the cell itself so that
  // they end with it. They look up the actions at the moment of the click, which is why SetActions
  // may come after Create.
  cell.clicks_.push_back(cell.buttonJoin->onClick.Subscribe([&cell] { cell.OnClickJoin(); }));
  cell.clicks_.push_back(cell.buttonOutGame->onClick.Subscribe([&cell] { cell.OnClickOut(); }));
  cell.clicks_.push_back(cell.buttonLevelUp->onClick.Subscribe([&cell] { cell.OnClickLevelUp(); }));
  cell.clicks_.push_back(cell.buttonInfo->onClick.Subscribe([&cell] { cell.OnClickInfo(); }));
  // Awakening is done on the details screen, so the marker leads there.
  cell.clicks_.push_back(cell.buttonUpgrade->onClick.Subscribe([&cell] { cell.OnClickInfo(); }));
  return cell;
}

// Replaces all four actions at once. An empty one is allowed: its button then plays the click
// sound and does nothing else.
void UICharacterInfoCell::SetActions(Action joinAction, Action outGameAction, Action levelUpAction,
                                     Action infoAction) {
  join = std::move(joinAction);
  outGame = std::move(outGameAction);
  levelUp = std::move(levelUpAction);
  infoEvent = std::move(infoAction);
}

// Draws the whole row, whether it is filled for the first time, reused for another hero or
// refreshed. The entry must stay where it is for as long as the row is in use, since later clicks
// and redraws reach it through the stored pointer.
void UICharacterInfoCell::SetCharacter(CharacterInfo& characterInfo, int32_t sortingIndex,
                                       bool joined) {
  UserData& user = UserData::Instance();
  info = &characterInfo;
  sorting = sortingIndex;
  isJoined = joined;
  id = characterInfo.id;
  const auto& definitions = user.CharacterDataDict();
  const auto found = definitions.find(id);
  data = found == definitions.end() ? nullptr : found->second;
  // The old model goes before the early return below, so that a row whose hero has no definition
  // does not keep the figure of the hero shown before.
  CollectionWidgets::DestroyModel(model);
  // The stored null also stops the click handlers, which test data before they call an action.
  if (data == nullptr) return;
  const int32_t grade = data->grade;
  if (SpriteMaster::instance != nullptr) {
    imageBackground->SetSprite(SpriteMaster::instance->GetGradeBackground(grade));
    textGrade->SetColor(SpriteMaster::instance->GetGradeColor(grade));
  }

  textAwakenLevel->SetText(GroupedDigits(info->awaken));
  // Below the last awakening the row compares copies: 3 held of 5 needed gives "3/5", a bar at 0.6
  // and no marker, while 5 of 5 fills the bar and shows the marker. At the limit there is no next
  // step to count towards, so the bar is full and the marker hidden.
  if (info->awaken < UserData::characterMaxiumAwaken) {
    const int32_t available = CharacterData::GetCurrentCount(grade, info->awaken, info->count);
    const int32_t needed = CharacterData::AwakenRequiredCount(grade, info->awaken);
    textAwakenCount->SetText(TextFormat::Format("{0}/{1}", {int64_t{available}, int64_t{needed}}));
    // A need of 0 counts as full, which also avoids dividing by zero. The value is set without
    // notifying, since this is a redraw and not a choice by the player.
    objectAwaken->SetValueWithoutNotify(
        needed > 0 ? static_cast<float>(available) / static_cast<float>(needed) : 1.0f);
    buttonUpgrade->gameObject().SetActive(available >= needed);
  } else {
    textAwakenCount->SetText(Localize("ui.max"));
    objectAwaken->SetValueWithoutNotify(1.0f);
    buttonUpgrade->gameObject().SetActive(false);
  }

  model = CollectionWidgets::CreateHeroModel(*parent, *info, *data);
  imageFace->SetSprite(data->faceSprite);

  textGrade->SetText(CommonLogic::GetGradeString(grade));
  gradeMark->SetGrade(grade);
  // Grades count from 1 and the list from 0, so grade 1 takes the first sprite.
  if (const std::string* sprite = At(spriteListGrade, grade - 1)) imageGrade->SetSprite(*sprite);
  if (const std::string* sprite = At(spriteListClass, static_cast<int32_t>(data->type))) {
    imageClass->SetSprite(*sprite);
  }
  if (data->model != nullptr) textName->SetText(Localize(data->model->assetName));

  textAttackPower->SetText(GroupedDigits(data->GetBaseAttack(info->level)));
  // The shorter the delay between attacks, the higher the speed shown: a delay of 0.5 reads 200
  // and a delay of 2 reads 50. Without a model, or with a delay of 0, the row shows "-" instead of
  // dividing by zero.
  const float delay = data->model != nullptr ? data->model->attackDelay : 0.0f;
  textAttackSpeed->SetText(delay > 0.0f ? GroupedDigits(100.0 / delay) : "-");

  textLevelCost->SetText(std::to_string(CharacterData::GetLevelUpCost(info->level)));
  textLevel->SetText(TextFormat::Format("Lv.{0}", {int64_t{info->level}}));
  textPassiveSkill->SetText(CommonLogic::GetClassString(data->type));

  // Ownership decides which controls show. An owned hero gets the awakening bar, one of the two
  // party buttons and, below the top level, the level-up button; any other hero keeps just the
  // details button and the label that it is not owned.
  const bool owned = info->IsOwned();
  buttonLevelUp->gameObject().SetActive(owned && info->level < UserData::characterMaxiumLevel);
  buttonJoin->gameObject().SetActive(owned && !isJoined);
  buttonOutGame->gameObject().SetActive(owned && isJoined);
  objectAwaken->gameObject().SetActive(owned);
  textNoCount->gameObject().SetActive(!owned);

  // Both the sibling order and the position come from `sorting`. With rows 176 high and a gap of
  // 8, row 0 hangs at y -8, row 1 at -192 and row 2 at -376.
  gameObject().SetSiblingIndex(sorting);
  // The list has no layout of its own: the row's place follows its position too.
  gameObject().rectTransform()->SetAnchoredPosition(
      {0.0f, -static_cast<float>(sorting) * (cellSize.y + kRowGap) - kRowGap});
}

// The action returns no result, so the row does not assume that the hero joined: it asks the
// record afterwards and shows the button that fits.
void UICharacterInfoCell::OnClickJoin() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (!join || info == nullptr || data == nullptr) return;
  join(*info, *data);
  RedrawWithCurrentParty();
}

void UICharacterInfoCell::OnClickOut() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (!outGame || info == nullptr || data == nullptr) return;
  outGame(*info, *data);
  RedrawWithCurrentParty();
}

// The row takes the gold itself and leaves the level to the action, so the action must not charge
// again.
void UICharacterInfoCell::OnClickLevelUp() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (!levelUp || info == nullptr || data == nullptr) return;
  UserData& user = UserData::Instance();
  // Read before the action runs, because the price depends on the level that the action is there
  // to change.
  const int32_t price = CharacterData::GetLevelUpCost(info->level);
  // Gold equal to the price is enough: with a price of 100, a balance of 99 brings the message and
  // takes nothing, while 100 is spent down to 0.
  if (user.Gold() < price) {
    Toasts::Normal(TextFormat::Format(Localize("message.notenoughcosttype"),
                                      {CommonLogic::GetCostString(CostType::Gold)}));
  } else {
    user.SetGold(user.Gold() - price);
    levelUp(*info, *data);
    SoundMaster::Instance().PlaySFX(SoundType::levelup, 1.0f);
  }
  // Party membership is not touched by a level-up, so the stored flag is good enough for this
  // redraw. It brings the new level, attack and next price.
  Redraw();
}

// Needs no redraw of its own: an awakening made while the details are open comes back through the
// event taken in OnEnable.
void UICharacterInfoCell::OnClickInfo() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (infoEvent && info != nullptr && data != nullptr) infoEvent(*info, *data);
}

void UICharacterInfoCell::OnEnable() {
  awakened_ = UserData::CharacterAwakenEvent.Subscribe([this](const CharacterInfo& awakened) {
    // The event is shared by all heroes. Comparing addresses picks out this row's own, which works
    // because the row points at the record's entry and holds no copy.
    if (&awakened == info) RedrawWithCurrentParty();
  });
}

// A hidden row stops listening, so an awakening in the meantime shows only once SetCharacter is
// called again.
void UICharacterInfoCell::OnDisable() {
  awakened_.Reset();
}

// Does nothing on a row that was never given a hero.
void UICharacterInfoCell::Redraw() {
  if (info != nullptr) SetCharacter(*info, sorting, isJoined);
}

// For changes that may have moved the hero in or out of the party: the flag is read anew before
// the row is drawn.
void UICharacterInfoCell::RedrawWithCurrentParty() {
  if (info == nullptr) return;
  isJoined = UserData::Instance().IsPartyMember(info->id);
  Redraw();
}

}  // namespace vanguard
