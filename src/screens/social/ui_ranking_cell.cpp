/*
 * Builds one row of the ranking and fills it from a record. Create makes every widget a row can
 * need, with the rank number and the three medals stacked on one spot and a fixed set of face
 * slots. SetRank writes the texts and sprites and switches each of these on or off. It sets those
 * states afresh on each call, so a row can be filled again with a different record.
 */
#include "screens/social/ui_ranking_cell.h"

#include <cstddef>
#include <string>
#include <utility>

#include "definitions/character_data.h"
#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/text_format.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr float kMedalSize = 84.0f;
// The faces keep their size of 110 and their row is drawn smaller, so that five fit
// beside the name.
constexpr float kFaceScale = 0.72f;
constexpr float kFacePitch = UIRankingCell::faceSize;

// Raycasts are off so that the pictures do not take the pointer from what lies behind them.
Image& CreateImage(GameObject& parent, std::string name, Vector2 position, float side,
                   std::string sprite = {}) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, {side, side});
  Image& image = object.AddComponent<Image>(std::move(sprite));
  image.SetRaycastTarget(false);
  return image;
}

std::string Whole(int32_t value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

}  // namespace

UIRankingCell& UIRankingCell::Create(GameObject& parent, Vector2 position, Color color) {
  GameObject& root = ScreenLayout::CreateElement("UIRankingCell", parent, position, cellSize);
  ScreenLayout::AddPanel(root, color, false);
  UIRankingCell& cell = root.AddComponent<UIRankingCell>();

  // The number and the medals share this place; SetRank leaves at most one of them active.
  constexpr Vector2 rankPosition{-285.0f, 0.0f};
  cell.textRank = &CollectionWidgets::CreateLabel(root, "TextRank", rankPosition, {100.0f, 60.0f},
                                                  32, kTheme.text.normal);
  cell.image1 = &CreateImage(root, "Image1", rankPosition, kMedalSize, "🥇");
  cell.image2 = &CreateImage(root, "Image2", rankPosition, kMedalSize, "🥈");
  cell.image3 = &CreateImage(root, "Image3", rankPosition, kMedalSize, "🥉");

  cell.textName =
      &CollectionWidgets::CreateLabel(root, "TextName", {-125.0f, 24.0f}, {200.0f, 44.0f}, 26,
                                      kTheme.text.normal, TextAnchor::MiddleLeft);
  CreateImage(root, "ImageStage", {-207.0f, -28.0f}, 34.0f, "🚩");
  cell.textScore =
      &CollectionWidgets::CreateLabel(root, "TextScore", {-105.0f, -28.0f}, {160.0f, 40.0f}, 26,
                                      kTheme.accent.highlight, TextAnchor::MiddleLeft);

  GameObject& faces = ScreenLayout::CreateElement("Faces", root, {128.0f, 0.0f},
                                                  {faceCount * kFacePitch, faceSize});
  // Scaling the parent shrinks the faces, their spacing and their labels together, so the loop
  // below works in unscaled units.
  faces.transform().SetLocalScale({kFaceScale, kFaceScale, 1.0f});
  for (int32_t i = 0; i < faceCount; ++i) {
    // Centres the slots on the parent: with five faces, x runs from -220 through 0 to 220.
    const float x = (static_cast<float>(i) - static_cast<float>(faceCount - 1) / 2.0f) * kFacePitch;
    Image& face = CreateImage(faces, "ImageFace", {x, 0.0f}, faceSize);
    // The label is a child of the face, so hiding an empty slot hides its number too.
    Text& awaken = CollectionWidgets::CreateLabel(face.gameObject(), "TextAwaken", {36.0f, -40.0f},
                                                  {50.0f, 44.0f}, 34, kTheme.accent.highlight);
    cell.faceList[static_cast<std::size_t>(i)] = &face;
    cell.awakenList[static_cast<std::size_t>(i)] = &awaken;
  }
  return cell;
}

void UIRankingCell::SetRank(int32_t rank, const RankingInfo& value) {
  // The row keeps its own copy, and everything below reads from that copy.
  info = value;
  textName->SetText(info.nickname);
  textRank->SetText(Whole(rank));
  textScore->SetText(Whole(info.score));

  const auto& members = info.data.partyMembers;
  // A slot stays empty when the party is shorter than the row or when the definitions do not know
  // the hero's id. Later faces do not move up: a party whose second id is unknown shows slots 0
  // and 2 with a gap between.
  for (std::size_t i = 0; i < faceList.size(); ++i) {
    const CharacterData* hero =
        i < members.size() ? GameDefinitions::Shared().FindCharacterData(members[i].id) : nullptr;
    Image& face = *faceList[i];
    face.gameObject().SetActive(hero != nullptr);
    if (hero == nullptr) continue;
    SpriteMaster::SetImageSprite(face, hero->faceSprite, faceSize);
    awakenList[i]->SetText(std::to_string(members[i].awaken));
  }

  // All four states follow from the rank alone, so a row going from rank 1 to rank 4 loses its
  // medal and gets its number back.
  textRank->gameObject().SetActive(rank > 3);
  image1->gameObject().SetActive(rank == 1);
  image2->gameObject().SetActive(rank == 2);
  image3->gameObject().SetActive(rank == 3);
}

}  // namespace vanguard
