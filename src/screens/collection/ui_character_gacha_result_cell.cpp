/*
 * Builds and drives one card of the summon result. Create lays out the whole object tree once and
 * leaves it inactive; after that the same card is reused from draw to draw. SetCell fills it with
 * a hero and puts the cover back, ShowCopies writes the pills under that cover, Open slides the
 * cover away, and Clear empties the card. The state they share is `data` and `isOpened`, so
 * ShowCopies has to follow SetCell. A hero of the top grade also gets a longer reveal and, up to a
 * limit, a chat announcement.
 */
#include "screens/collection/ui_character_gacha_result_cell.h"

#include <string>
#include <utility>

#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "engine/ease.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/sequence.h"
#include "engine/text_format.h"
#include "engine/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/accessibility_settings.h"
#include "progress/user_data.h"
#include "screens/common/grade_mark.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr float cellModelSize = 150.0f;
constexpr float classTypeSize = 130.0f;
constexpr Vector3 coverPosition{0.0f, 0.0f, -30.0f};

// Icons take no raycasts, so a tap that lands on one still reaches the glow panel, which carries
// the cell's button.
Image& AddIcon(GameObject& parent, std::string name, Vector2 position, float size) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, {size, size});
  Image& image = object.AddComponent<Image>();
  image.SetRaycastTarget(false);
  image.SetPreserveAspect(true);
  return image;
}

// A label on a dark rounded pill; the pill shows only while the label has something to say.
Text& AddPill(GameObject& parent, std::string name, Vector2 position, Vector2 size,
              int32_t fontSize) {
  GameObject& pill = ScreenLayout::CreateElement(std::move(name), parent, position, size);
  ScreenLayout::AddPanel(pill, kTheme.surface.shadeSoft, false);
  // The label is returned, not the pill, and callers reach the pill as the label's parent to
  // switch it on or off. An extra object between the two would break that.
  return ScreenLayout::AddLabel(ScreenLayout::CreateStretched("Text", pill), fontSize,
                                kTheme.text.normal);
}

}  // namespace

UICharacterGachaResultCell& UICharacterGachaResultCell::Create(GameObject& parent, Vector2 position,
                                                               float scale, bool isFirstLine) {
  GameObject& root =
      ScreenLayout::CreateElement("UICharacterGachaResultCell", parent, position, cellSize);
  root.transform().SetLocalScale({scale, scale, 1.0f});
  UICharacterGachaResultCell& cell = root.AddComponent<UICharacterGachaResultCell>();
  cell.isFirstLine = isFirstLine;
  cell.scale = scale;

  // The glow is the cell's own panel: the grade background sits inside it as a frame of
  // the grade's colour, and taps anywhere on it open the cell.
  cell.imageBackGlow = &ScreenLayout::AddPanel(root, Color::white(), true);
  cell.button = &root.AddComponent<Button>();
  cell.button->SetTargetGraphic(cell.imageBackGlow);

  // 16 units smaller than the cell both ways, 240 by 330 inside 256 by 346, which leaves a frame
  // of glow 8 units wide on each side.
  GameObject& grade = ScreenLayout::CreateElement("ImageGrade", root, {0.0f, 0.0f},
                                                  {cellSize.x - 16.0f, cellSize.y - 16.0f});
  cell.imageGrade = &ScreenLayout::AddPanel(grade, Color::white(), false);
  cell.imageClassType = &AddIcon(grade, "ImageClassType", {0.0f, 36.0f}, classTypeSize);
  cell.imageClassType->SetColor(kTheme.surface.watermark);
  cell.parent =
      &ScreenLayout::CreateElement("Parent", grade, {0.0f, 36.0f}, {cellModelSize, cellModelSize});
  cell.imageClass = &AddIcon(grade, "ImageClass", {-88.0f, 130.0f}, 48.0f);
  cell.gradeMark = &GradeMark::Create(grade, {0.0f, -62.0f}, 24.0f);
  GameObject& name =
      ScreenLayout::CreateElement("TextName", grade, {0.0f, -100.0f}, {cellSize.x - 28.0f, 70.0f});
  cell.textName = &ScreenLayout::AddLabel(name, 26, kTheme.text.normal);
  // Dark pills, legible on every grade's colour.
  cell.textMarker = &AddPill(grade, "Marker", {58.0f, 130.0f}, {116.0f, 36.0f}, 22);
  cell.textCopies = &AddPill(grade, "Copies", {0.0f, -150.0f}, {cellSize.x - 40.0f, 28.0f}, 20);
  GameObject& banner =
      ScreenLayout::CreateElement("RareBanner", grade, {0.0f, -14.0f}, {cellSize.x - 8.0f, 48.0f});
  ScreenLayout::AddPanel(banner, kTheme.surface.shade, false);
  ScreenLayout::AddLabel(ScreenLayout::CreateStretched("Text", banner), 30, kTheme.text.title)
      .SetText(Localize("ui.gacha.rarest"));
  banner.SetActive(false);
  cell.objectRareBanner = &banner;

  // A sibling of the grade panel and created after it, so the cover lies over the hero and can
  // slide or be switched off without moving anything beneath it.
  GameObject& front = ScreenLayout::CreateStretched("ImageFront", root);
  cell.imageFront = &ScreenLayout::AddPanel(front, kTheme.surface.cardCover, false);
  GameObject& mark = ScreenLayout::CreateStretched("Mark", front);
  ScreenLayout::AddLabel(mark, 120, kTheme.text.mystery).SetText("?");

  // Neither SetCell nor Open switches the root on again; whoever fills the card has to activate
  // it.
  root.SetActive(false);
  return cell;
}

// Only the address of `characterData` is kept, so it must stay alive until the next SetCell or
// Clear.
void UICharacterGachaResultCell::SetCell(const CharacterData& characterData) {
  data = &characterData;
  DestroyModel();
  model =
      &ScreenLayout::CreateElement("Model", *parent, {0.0f, 0.0f}, {cellModelSize, cellModelSize});
  Image& face = model->AddComponent<Image>();
  face.SetRaycastTarget(false);
  // A hero without a model falls back to its own face sprite; its name label is then blanked
  // below, because the name is looked up by the model's asset name.
  SpriteMaster::SetImageSprite(
      face, data->model != nullptr ? data->model->assetName : data->faceSprite, cellModelSize);
  CommonLogic::ChangeLayersRecursively(*model, parent->layer());
  model->transform().SetLocalPosition(Vector3::zero());

  // With no SpriteMaster the grade and class art stay as the previous hero left them; the rest of
  // the card is still updated.
  if (SpriteMaster::instance != nullptr) {
    const SpriteMaster& sprites = *SpriteMaster::instance;
    imageGrade->SetSprite(sprites.GetGradeBackground(data->grade));
    imageClass->SetSprite(sprites.GetClass(data->type));
    SpriteMaster::SetImageSprite(*imageClassType, sprites.GetClass(data->type), classTypeSize);
    imageBackGlow->SetColor(sprites.GetGradeColor(data->grade));
  }
  textName->SetText(data->model != nullptr ? Localize(data->model->assetName) : std::string());
  // Both pills stay hidden until ShowCopies fills them, so a reused card cannot show the last
  // hero's marker or count.
  textMarker->gameObject().parent()->SetActive(false);
  textCopies->gameObject().parent()->SetActive(false);
  // A rare reveal still swelling from the draw before ends where it would have.
  Tween::KillTweensOf(gameObject());
  // A stopped tween leaves its target at whatever size it had reached, so card and banner are
  // reset by hand. A grid card at 0.66 stopped at the top of its swell would otherwise stay at
  // about 0.74.
  gameObject().transform().SetLocalScale({scale, scale, 1.0f});
  objectRareBanner->transform().SetLocalScale(Vector3::one());
  objectRareBanner->SetActive(false);
  gradeMark->SetGrade(data->grade);

  CoverHero();
  isOpened = false;
}

void UICharacterGachaResultCell::ShowCopies(int32_t copies, int32_t awaken) {
  if (data == nullptr) return;
  // The hero just drawn is already in `copies`: 1 means it is new, 2 or more a duplicate.
  const bool duplicate = copies > 1;
  textMarker->SetText(Localize(duplicate ? "ui.gacha.duplicate" : "ui.gacha.new"));
  textMarker->SetColor(duplicate ? kTheme.text.nextLevel : kTheme.text.title);
  textMarker->gameObject().parent()->SetActive(true);
  textCopies->gameObject().parent()->SetActive(true);
  // After the last awakening there is no further step to count toward, so this returns before
  // asking what the next one needs.
  if (awaken >= UserData::characterMaxiumAwaken) {
    textCopies->SetText(Localize("ui.gacha.awakenmax"));
    textCopies->SetColor(kTheme.text.normal);
    return;
  }
  const int32_t available = CharacterData::GetCurrentCount(data->grade, awaken, copies);
  const int32_t needed = CharacterData::AwakenRequiredCount(data->grade, awaken);
  // Enough for the next step: worth a visit to the hero's page.
  const bool ready = available >= needed;
  // With 3 copies available and 5 needed the pill shows both numbers; from 5 upward it says the
  // step is ready instead.
  textCopies->SetText(ready ? Localize("ui.gacha.awakenready")
                            : TextFormat::Format(Localize("ui.gacha.copies"),
                                                 {int64_t{available}, int64_t{needed}}));
  textCopies->SetColor(ready ? kTheme.text.title : kTheme.text.normal);
}

bool UICharacterGachaResultCell::IsRarest() const {
  // Grades start at 1, so the highest one equals the count. An empty card is never the rarest.
  return data != nullptr && data->grade >= CharacterData::kGradeCount;
}

void UICharacterGachaResultCell::Open() {
  // Makes a second tap harmless: the slide does not restart and nothing is announced twice. Clear
  // sets the same flag, so an emptied card ignores Open too.
  if (isOpened) return;
  isOpened = true;
  // Puts the cover back at its starting point and stops any slide under way, so the move below
  // begins from the centre.
  CoverHero();
  GameObject& cover = imageFront->gameObject();
  Tween::AnchorMoveY(*cover.rectTransform(), isFirstLine ? coverTravel : -coverTravel, coverSeconds)
      .SetEase(Ease::InCubic)
      .OnComplete([&cover] { cover.SetActive(false); });

  // An empty cell has no hero to announce.
  if (!IsRarest()) return;
  PlayRareReveal();
  UserData& user = UserData::Instance();
  // Counts 0, 1 and 2 pass and 3 stops, so a fourth top-grade hero still gets its reveal but no
  // message. The counter lives in UserData, which makes the limit common to all cards.
  if (user.sendMessageCount > 2) return;
  // Sent whether or not the chat is connected: a summon never waits for the chat, and
  // the three announcements of a run are counted as they are made.
  ChatMaster::Instance().SendMessage(ChatMaster::SpecialGachaGrade4(
      ServerMaster::Instance().nickname,
      data->model != nullptr ? data->model->assetName : std::string()));
  ++user.sendMessageCount;
}

void UICharacterGachaResultCell::PlayRareReveal() {
  objectRareBanner->SetActive(true);
  // Without motion the banner simply appears at the full size SetCell gave it, and the card keeps
  // its scale.
  if (!AccessibilitySettings::MotionAllowed()) return;
  // After the cover is off: the card swells and settles while the banner pops in.
  GameObject& card = gameObject();
  GameObject& banner = *objectRareBanner;
  banner.transform().SetLocalScale(Vector3::zero());
  // Waits 0.3 s for the cover, swells for 0.36 s and settles for 0.54 s, 1.2 s in all; a card at
  // scale 1.35 peaks at about 1.51. The sequence is created on the card, the object whose tweens
  // SetCell stops before reusing it.
  Sequence::Create(&card)
      .AppendInterval(coverSeconds)
      .Append(
          Tween::Scale(card, scale * rareSwell, rareRevealSeconds * 0.4f).SetEase(Ease::OutCirc))
      .Join(Tween::Scale(banner, 1.0f, rareRevealSeconds * 0.4f).SetEase(Ease::OutBounce))
      .Append(Tween::Scale(card, scale, rareRevealSeconds * 0.6f).SetEase(Ease::InOutQuad));
}

void UICharacterGachaResultCell::Clear() {
  gameObject().SetActive(false);
  DestroyModel();
  data = nullptr;
  isOpened = true;
}

void UICharacterGachaResultCell::DestroyModel() {
  if (model == nullptr) return;
  // Destruction waits for the frame's end; hidden now, the old hero never shows beside
  // the new one.
  model->SetActive(false);
  GameObject::Destroy(model);
  // Cleared at once, so a second call before the frame ends does not touch the object already on
  // its way out.
  model = nullptr;
}

void UICharacterGachaResultCell::CoverHero() {
  GameObject& cover = imageFront->gameObject();
  // Must come first: a slide still running would go on moving the cover and switch it off when it
  // finished.
  Tween::KillTweensOf(cover);
  cover.rectTransform()->SetAnchoredPosition(Vector2::zero());
  // Set after the anchored position because it also fixes the depth, which a two-part position
  // cannot carry.
  cover.transform().SetLocalPosition(coverPosition);
  cover.SetActive(true);
}

}  // namespace vanguard
