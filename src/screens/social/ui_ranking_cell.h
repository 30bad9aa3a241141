#pragma once

#include <array>
#include <cstdint>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/vector2.h"
#include "online/ranking_info.h"
#include "progress/user_data.h"

namespace vanguard {

class GameObject;
class Image;
class Text;

// One row of the ranking: the rank (a medal for the first three), the nickname, the
// highest cleared stage and the faces of the party that reached it.
class UIRankingCell final : public Component {
 public:
  static constexpr Vector2 cellSize{680.0f, 130.0f};
  // The longer side of a party face.
  static constexpr float faceSize = 110.0f;
  // One slot for each hero the party fields.
  static constexpr int32_t faceCount = UserData::freeSlotCount;

  // Builds a row of `color` with its centre `position` away from the centre of `parent`.
  static UIRankingCell& Create(GameObject& parent, Vector2 position, Color color);

  // A rank below 1 (not ranked, or not fetched yet) shows neither number nor medal.
  void SetRank(int32_t rank, const RankingInfo& value);

  Text* textName = nullptr;
  Text* textScore = nullptr;
  Text* textRank = nullptr;
  Image* image1 = nullptr;
  Image* image2 = nullptr;
  Image* image3 = nullptr;
  std::array<Image*, faceCount> faceList{};
  std::array<Text*, faceCount> awakenList{};
  RankingInfo info;
};

}  // namespace vanguard
