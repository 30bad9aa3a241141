/*
 * Shows one place of the battle party as a hero, a free place or a locked one, and passes taps on
 * to callbacks. Create builds every widget up front; SetSlot first clears the slot through
 * ResetSlot and then switches on the widgets for the new state. The click handlers test that state
 * again before they call outGameEvent or addEvent. SetSlot supplies outGameEvent, while addEvent
 * is a public member that the owner sets separately.
 */
#include "screens/collection/ui_character_party_slot.h"

#include <utility>

#include "definitions/character_data.h"
#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/grade_mark.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

// Marks take no touches, so a tap on one falls through to the button beneath it.
Image& Mark(GameObject& parent, std::string name, std::string sprite, Vector2 position, float size,
            Color color) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, {size, size});
  Image& image = object.AddComponent<Image>(std::move(sprite));
  image.SetColor(color);
  image.SetRaycastTarget(false);
  return image;
}

}  // namespace

UICharacterPartySlot& UICharacterPartySlot::Create(GameObject& parent, Vector2 position) {
  GameObject& object =
      ScreenLayout::CreateElement("UICharacterPartySlot", parent, position, slotSize);
  UICharacterPartySlot& slot = object.AddComponent<UICharacterPartySlot>();
  slot.imageBackground = &ScreenLayout::AddPanel(object, kTheme.surface.emptySlot, false);
  // Under the marks, which take no touches: the whole free slot answers a tap, and its
  // "+" shows the press.
  GameObject& add = ScreenLayout::CreateStretched("ButtonAdd", object);
  add.AddComponent<Image>().SetColor(kTheme.surface.hitArea);
  slot.buttonAdd = &add.AddComponent<Button>();
  slot.addClicked_ = slot.buttonAdd->onClick.Subscribe([&slot] { slot.OnClickAddButton(); });
  slot.imageEmpty = &Mark(object, "ImageEmpty", "➕", {}, 52.0f, kTheme.surface.faintMark);
  // The button's own image is just the touch area, so the press effect is sent to the "+" mark.
  slot.buttonAdd->SetTargetGraphic(slot.imageEmpty);
  slot.imageAdd = &Mark(object, "ImageAdd", "🔒", {}, 52.0f, kTheme.surface.faintMark);
  slot.imageFace = &Mark(object, "ImageFace", "", {0.0f, -4.0f}, faceSize, Color::white());
  slot.gradeMark = &GradeMark::Create(object, {0.0f, -58.0f}, 22.0f);
  slot.parent = &ScreenLayout::CreateElement("ModelAnchor", object, {0.0f, -50.0f}, {1.0f, 1.0f});
  Button& unequip = CollectionWidgets::CreateButton(object, "ButtonUnequip", {44.0f, 57.0f},
                                                    {40.0f, 40.0f}, kTheme.button.unequip, "X", 24);
  // SetSlot and ResetSlot show and hide the button through this image, so it has to be set before
  // ResetSlot runs below.
  slot.imageUnequip = dynamic_cast<Image*>(unequip.targetGraphic());
  slot.unequipClicked_ = unequip.onClick.Subscribe([&slot] { slot.OnClickUnequipButton(); });
  slot.ResetSlot();
  object.SetActive(false);
  return slot;
}

// Both pointers are needed to show a hero. If either is null, isEmptySlot decides: true gives the
// "+" and its tap area, false gives the lock, which answers no tap.
void UICharacterPartySlot::SetSlot(CharacterInfo* slotInfo, const CharacterData* slotData,
                                   bool emptySlot, Action outGame) {
  ResetSlot();
  info = slotInfo;
  data = slotData;
  isEmptySlot = emptySlot;
  outGameEvent = std::move(outGame);
  const bool shown = info != nullptr && data != nullptr;
  imageAdd->gameObject().SetActive(!shown && !isEmptySlot);
  imageEmpty->gameObject().SetActive(!shown && isEmptySlot);
  buttonAdd->gameObject().SetActive(!shown && isEmptySlot);
  imageUnequip->gameObject().SetActive(shown);
  imageFace->gameObject().SetActive(shown);
  if (!shown) return;
  model = CollectionWidgets::CreateHeroModel(*parent, *info, *data, modelScale);
  imageFace->SetSprite(data->faceSprite);
  gradeMark->SetGrade(data->grade);
  gradeMark->gameObject().SetActive(true);
  if (SpriteMaster::instance != nullptr) {
    imageBackground->SetSprite(SpriteMaster::instance->GetGradeBackground(data->grade));
  }
}

// Clears the hero and what belongs to it. The free and locked marks, isEmptySlot and the callbacks
// stay as they are; SetSlot sets the marks right after this call.
void UICharacterPartySlot::ResetSlot() {
  CollectionWidgets::DestroyModel(model);
  info = nullptr;
  data = nullptr;
  imageBackground->SetSprite("");
  imageFace->gameObject().SetActive(false);
  gradeMark->gameObject().SetActive(false);
  imageUnequip->gameObject().SetActive(false);
}

void UICharacterPartySlot::OnClickAddButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // A filled or locked slot does not ask for a hero, even if the handler is called directly.
  if (info == nullptr && isEmptySlot && addEvent) addEvent();
}

void UICharacterPartySlot::OnClickUnequipButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (info != nullptr && data != nullptr && outGameEvent) outGameEvent(*info, *data);
}

}  // namespace vanguard
