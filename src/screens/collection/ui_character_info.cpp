/*
 * Shows the player's heroes as a scrolling list under a strip of party slots. Create builds the
 * tree once, makes the details panel and registers an opener that merely activates the screen;
 * OnEnable then calls Refresh, which binds rows and slots to the current data. Buttons on rows and
 * slots come back here as events, which are passed on to StageMaster, UserData or the details
 * panel. The strip is drawn from the heroes StageMaster holds, while the rows ask UserData who is
 * in the party.
 */
#include "screens/collection/ui_character_info.h"

#include <cstddef>
#include <string>

#include "battle/character.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/character_info.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_details.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/collection/ui_character_party_slot.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"

namespace vanguard {
namespace {

// The main screen's top bar stays in view, so the gold being spent can be seen.
constexpr float kTopBarHeight = 110.0f;
constexpr Vector2 kBoxSize{730.0f, 1204.0f};
constexpr float kSlotPitch = 138.0f;
constexpr float kRowPitch = UICharacterInfoCell::cellSize.y + 8.0f;

}  // namespace

UICharacterInfo& UICharacterInfo::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UICharacterInfo", parent);
  // Taking 110 off the height pulls both edges in by 55; moving the centre down 55 then returns
  // the bottom edge to its place and leaves the whole 110 free at the top.
  root.rectTransform()->SetSizeDelta({0.0f, -kTopBarHeight});
  root.rectTransform()->SetAnchoredPosition({0.0f, -kTopBarHeight / 2.0f});
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  // Switched off before the component is added, so OnEnable, with its sound and its Refresh, waits
  // until the screen is first shown.
  root.SetActive(false);
  UICharacterInfo& screen = root.AddComponent<UICharacterInfo>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {}, kBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.sheet, true);
  const float top = kBoxSize.y / 2.0f;
  CollectionWidgets::CreateLabel(box, "Title", {0.0f, top - 44.0f}, {420.0f, 60.0f}, 38,
                                 kTheme.text.title)
      .SetText(Localize("ui.characterinfo.title"));
  Button& close = CollectionWidgets::CreateButton(box, "ButtonClose", {315.0f, top - 44.0f},
                                                  {72.0f, 72.0f}, kTheme.button.neutral, "X", 34);
  screen.closeClicked_ = close.onClick.Subscribe([&screen] { screen.OnClickClose(); });

  GameObject& party =
      ScreenLayout::CreateElement("Party", box, {0.0f, top - 190.0f}, {700.0f, 196.0f});
  ScreenLayout::AddPanel(party, kTheme.surface.field, false);
  CollectionWidgets::CreateLabel(party, "TextParty", {-200.0f, 78.0f}, {280.0f, 32.0f}, 20,
                                 kTheme.text.normal, TextAnchor::MiddleLeft)
      .SetText(Localize("ui.characterinfo.party"));
  for (int32_t b = 0; b < partySlotCount; ++b) {
    // Centres the row of slots for odd and even counts alike: five would stand at -276, -138, 0,
    // 138 and 276.
    const float x = (static_cast<float>(b) - (partySlotCount - 1) / 2.0f) * kSlotPitch;
    UICharacterPartySlot& slot = UICharacterPartySlot::Create(party, {x, -14.0f});
    slot.addEvent = [&screen] { screen.AddEvent(); };
    screen.partySlots.push_back(&slot);
  }

  // The list fills the rest of the box; its rows hang from the top of the content.
  const float listTop = top - 300.0f;
  // `top` is 602, so the list runs from 302 down to -590: 892 high and centred at -144. The party
  // strip ends at 314, which leaves a gap of 12 above the list.
  const float listBottom = -top + 12.0f;
  GameObject& list = ScreenLayout::CreateElement(
      "ScrollView", box, {0.0f, (listTop + listBottom) / 2.0f}, {710.0f, listTop - listBottom});
  ScreenLayout::AddPanel(list, kTheme.surface.sheet, true);
  screen.scrollView = &list.AddComponent<ScrollView>();
  GameObject& content = ScreenLayout::CreateElement("Content", list, {}, {700.0f, 0.0f});
  RectTransform& contentRect = *content.rectTransform();
  // Anchors and pivot all sit at the top centre, so the content grows downward when Initialize
  // replaces its zero height.
  contentRect.SetAnchorMin({0.5f, 1.0f});
  contentRect.SetAnchorMax({0.5f, 1.0f});
  contentRect.SetPivot({0.5f, 1.0f});
  screen.scrollView->SetContent(&contentRect);

  // Over the list, so that it opens on top of it.
  screen.details = &UICharacterDetails::Create(parent);
  // Needs the scroll view's content set above, since the rows are created inside it.
  screen.Initialize();
  screen.opener_ = ScreenOpeners::Register(std::string(ScreenNames::characterInfoScreen),
                                           [&screen] { screen.Show(); });
  return screen;
}

void UICharacterInfo::Initialize() {
  // Rows are made once, one for each hero in the list at that moment. Refresh rebinds these rows
  // and adds none.
  if (!cells.empty()) return;
  RectTransform* content = scrollView->content();
  const auto& characters = UserData::Instance().Characters();
  for (size_t i = 0; i < characters.size(); ++i) {
    UICharacterInfoCell& cell = UICharacterInfoCell::Create(content->gameObject());
    cell.gameObject().SetActive(true);
    cells.push_back(&cell);
  }
  // Each row takes its own height plus a gap of 8, so ten heroes need ten row heights and 80 more.
  content->SetSizeDelta({content->sizeDelta().x, static_cast<float>(cells.size()) * kRowPitch});
}

void UICharacterInfo::Show() {
  gameObject().SetActive(true);
}

bool UICharacterInfo::BackButtonClicked() {
  // Hides the screen as the close button does, but without the click sound. OnDisable then
  // withdraws this same action from EscapeAction.
  gameObject().SetActive(false);
  return true;
}

void UICharacterInfo::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
}

void UICharacterInfo::Refresh() {
  UserData& user = UserData::Instance();
  const auto& characters = user.Characters();
  for (size_t i = 0; i < cells.size(); ++i) {
    UICharacterInfoCell& cell = *cells[i];
    // Row i stands for hero i. If the list is shorter than the rows, say 10 heroes for 12 rows,
    // rows 10 and 11 are hidden, not destroyed.
    if (i >= characters.size()) {
      cell.gameObject().SetActive(false);
      continue;
    }
    CharacterInfo& info = *characters[i];
    cell.SetCharacter(info, static_cast<int32_t>(i), user.IsPartyMember(info.id));
    cell.SetActions([this](CharacterInfo& hero, const CharacterData& d) { joinEvent(hero, d); },
                    [this](CharacterInfo& hero, const CharacterData& d) { outGameEvent(hero, d); },
                    [this](CharacterInfo& hero, const CharacterData& d) { levelUpEvent(hero, d); },
                    [this](CharacterInfo& hero, const CharacterData& d) { InfoEvent(hero, d); });
    cell.gameObject().SetActive(true);
  }
  UpdatePartySlots();
}

void UICharacterInfo::UpdatePartySlots() {
  // Gives the reference below something to bind to when there is no stage; the slots are then
  // drawn empty.
  static const std::vector<Character*> none;
  const std::vector<Character*>& heroes =
      StageMaster::instance != nullptr ? StageMaster::instance->characters : none;
  const auto& characters = UserData::Instance().Characters();
  const auto takeOut = [this](CharacterInfo& hero, const CharacterData& d) {
    outGameEvent(hero, d);
  };
  for (size_t b = 0; b < partySlots.size(); ++b) {
    UICharacterPartySlot& slot = *partySlots[b];
    if (b >= static_cast<size_t>(partySlotCount)) {
      slot.SetSlot(nullptr, nullptr, false, takeOut);
      slot.gameObject().SetActive(false);
      continue;
    }
    // Slot b shows the stage's hero b. With three heroes out, slots from 3 on get null for both
    // pointers and are shown as empty places.
    CharacterInfo* info = nullptr;
    const CharacterData* data = nullptr;
    if (b < heroes.size()) {
      // The battle keeps a read-only view of the entry; the list holds the entry itself.
      for (CharacterInfo* entry : characters) {
        // Matched by address, not by id, so the stage's pointer must refer to an entry of this
        // same list; otherwise `info` stays null although `data` is set.
        if (entry == heroes[b]->info) info = entry;
      }
      data = heroes[b]->data;
    }
    slot.SetSlot(info, data, true, takeOut);
    slot.gameObject().SetActive(true);
  }
}

void UICharacterInfo::joinEvent(CharacterInfo& info, const CharacterData& data) {
  if (StageMaster::instance != nullptr) StageMaster::instance->JoinCharacter(info, data);
  UpdatePartySlots();
}

void UICharacterInfo::outGameEvent(CharacterInfo& info, const CharacterData& data) {
  if (StageMaster::instance != nullptr) StageMaster::instance->OutCharacter(info, data);
  // This event can come from a row or from a party slot, so the rows are rebound as well as the
  // slots: a hero taken out through the strip needs its row updated too.
  Refresh();
}

void UICharacterInfo::levelUpEvent(CharacterInfo& info, const CharacterData& /*data*/) {
  // One press asks for one level. `data` is there only because the row's actions share a
  // signature.
  UserData::Instance().LevelUpCharacter(info, 1);
}

void UICharacterInfo::InfoEvent(CharacterInfo& info, const CharacterData& data) {
  if (details == nullptr) return;
  // The hero is set before the panel is switched on, so the panel already has it when it appears.
  details->SetCharacterInfo(info, data);
  details->gameObject().SetActive(true);
}

void UICharacterInfo::AddEvent() {
  UserData& user = UserData::Instance();
  for (UICharacterInfoCell* cell : cells) {
    // Looks for an owned hero who is not yet in the party. The active check matters because
    // Refresh hides surplus rows without clearing the hero they last showed.
    if (!cell->gameObject().activeSelf() || cell->info == nullptr || !cell->info->IsOwned() ||
        user.IsPartyMember(cell->info->id)) {
      continue;
    }
    // The cells follow the list's order, so the first found is the first row; its top
    // goes to the top of the view (or as near as the list's end allows).
    const float viewTop = RectInCanvas(*scrollView->viewRect()).max.y;
    const float rowTop = RectInCanvas(*cell->gameObject().rectTransform()).max.y;
    // Both edges are measured in the canvas, so the current scroll offset is already included.
    // With the view's top at 500 and the row's at 200, the content is moved by 300.
    scrollView->ScrollBy({0.0f, viewTop - rowTop});
    return;
  }
  // Reached when no row qualifies, which includes the case where the heroes left outside the party
  // are not owned.
  Toasts::Normal(Localize("message.allheroesjoined"));
}

void UICharacterInfo::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  Refresh();
  // OnDisable has to pass the same object and method pair to take this entry off again.
  EscapeAction::Instance().AddEscapeAction({this, &UICharacterInfo::BackButtonClicked});
}

void UICharacterInfo::OnDisable() {
  // The screen may be disabled after EscapeAction is already gone, for example during teardown, so
  // its existence is checked first.
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UICharacterInfo::BackButtonClicked});
  }
}

}  // namespace vanguard
