/*
 * Builds one grid cell for a treasure and redraws it from the progress and definition records it
 * points at. Create lays out the parts once and leaves the cell hidden; SetTreasure then binds a
 * treasure and can be called again to reuse the cell. A click goes from the face button through
 * OnSelectCell to the stored callback, and the selection frame changes only when SetSelected or
 * Refresh is called.
 */
#include "screens/collection/ui_treasure_cell.h"

#include <string>
#include <utility>

#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/treasure_info.h"
#include "screens/common/grade_mark.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr float kBackgroundSide = 150.0f;

// Not yet obtained shows at half strength; the same tint goes on picture and background.
Color Tint(const TreasureInfo& info) {
  return info.level > 0 ? Color::white() : kTheme.surface.locked;
}

}  // namespace

// The root hangs from the parent's top centre, and half the height is subtracted because elements
// are placed by their centre: with y = -10 and a height of 200 the centre lies at -110, so the top
// edge is at -10.
UITreasureCell& UITreasureCell::Create(GameObject& parent, Vector2 position) {
  GameObject& root = ScreenLayout::CreateElement(
      "UITreasureCell", parent, {position.x, position.y - cellSize.y / 2.0f}, cellSize);
  RectTransform& rect = *root.rectTransform();
  rect.SetAnchorMin({0.5f, 1.0f});
  rect.SetAnchorMax({0.5f, 1.0f});
  UITreasureCell& cell = root.AddComponent<UITreasureCell>();

  // The frame sits behind an opaque face, so it shows only as a border, and the face keeps
  // the dimmed background of a treasure not yet obtained from mixing with it.
  GameObject& selected = ScreenLayout::CreateStretched("ImageSelected", root);
  cell.imageSelected = &ScreenLayout::AddPanel(selected, kTheme.accent.selectedCell, false);
  // Eight units smaller than the cell both ways, which leaves 4 units of the frame visible on each
  // side.
  GameObject& face = ScreenLayout::CreateElement("Face", root, {0.0f, 0.0f},
                                                 {cellSize.x - 8.0f, cellSize.y - 8.0f});
  Image& faceImage = ScreenLayout::AddPanel(face, kTheme.surface.sheet, true);
  cell.button = &face.AddComponent<Button>();
  cell.button->SetTargetGraphic(&faceImage);
  // The handler refers to this cell, so the cell itself keeps the subscription.
  cell.clicked_ = cell.button->onClick.Subscribe([&cell] { cell.OnSelectCell(); });

  GameObject& background = ScreenLayout::CreateElement("ImageBackground", face, {0.0f, 18.0f},
                                                       {kBackgroundSide, kBackgroundSide});
  cell.imageBackground = &ScreenLayout::AddPanel(background, Color::white(), false);
  GameObject& icon =
      ScreenLayout::CreateElement("ImageIcon", face, {0.0f, 18.0f}, {iconSize, iconSize});
  cell.imageIcon = &icon.AddComponent<Image>();
  cell.imageIcon->SetRaycastTarget(false);
  GameObject& level =
      ScreenLayout::CreateElement("TextLevel", face, {0.0f, -76.0f}, {cellSize.x - 12.0f, 36.0f});
  cell.textLevel = &ScreenLayout::AddLabel(level, 26, kTheme.text.normal);
  cell.gradeMark = &GradeMark::Create(face, {0.0f, 80.0f}, 22.0f);

  // The frame must exist before this call, since SetSelected dereferences it.
  cell.SetSelected(false);
  root.SetActive(false);
  return cell;
}

void UITreasureCell::DrawTreasure(Image& background, Image& icon, Text& level, GradeMark& mark,
                                  const TreasureInfo& info, const TreasureData& data) {
  mark.SetGrade(data.grade);
  const Color tint = Tint(info);
  icon.SetColor(tint);
  background.SetColor(tint);
  SpriteMaster::SetImageSprite(icon, data.icon, iconSize);
  if (SpriteMaster::instance != nullptr)
    background.SetSprite(SpriteMaster::instance->GetTreasureBackgroundGradeSprites(data.grade));
  // Level 0 clears the text, so a reused cell doesn't keep the last treasure's level; level 3
  // reads "Lv.3".
  level.SetText(info.level <= 0 ? std::string()
                                : TextFormat::Format("Lv.{0}", {int64_t{info.level}}));
}

// Keeps the addresses of both records, not copies, so they must outlive their use here. The frame
// and the active state stay as they were, and the caller sets both.
void UITreasureCell::SetTreasure(int32_t cellIndex, TreasureInfo& treasure,
                                 const TreasureData& definition, SelectedEvent onSelected) {
  index = cellIndex;
  info = &treasure;
  data = &definition;
  selectedEvent = std::move(onSelected);
  Draw();
}

void UITreasureCell::OnSelectCell() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (selectedEvent && info != nullptr && data != nullptr) selectedEvent(index, *info, *data);
}

void UITreasureCell::SetSelected(bool selected) {
  imageSelected->gameObject().SetActive(selected);
}

// Reads the level again through the stored pointer, so a level-up shows without another
// SetTreasure.
void UITreasureCell::Refresh(bool isSelected) {
  SetSelected(isSelected);
  Draw();
}

void UITreasureCell::Draw() {
  if (info != nullptr && data != nullptr)
    DrawTreasure(*imageBackground, *imageIcon, *textLevel, *gradeMark, *info, *data);
}

}  // namespace vanguard
