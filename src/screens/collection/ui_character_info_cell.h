#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/vector2.h"

namespace vanguard {

class Button;
class GameObject;
class GradeMark;
class Image;
class Slider;
class Text;
struct CharacterData;
struct CharacterInfo;

// One row of the hero list: the hero's face, grade, class, name, level, attack, attack
// speed, level-up price and the copies gathered towards its next awakening, with the
// buttons that level it up, put it into or take it out of the party and open its details.
class UICharacterInfoCell final : public Component {
 public:
  using Action = std::function<void(CharacterInfo&, const CharacterData&)>;

  static constexpr Vector2 cellSize{700.0f, 176.0f};
  static constexpr float faceSize = 116.0f;

  // Builds a row, hidden, under the list's `content`.
  static UICharacterInfoCell& Create(GameObject& content);

  void SetActions(Action join, Action outGame, Action levelUp, Action infoEvent);
  // Shows `info` (an entry of the record, kept by reference) as row `sorting` of the list.
  void SetCharacter(CharacterInfo& info, int32_t sorting, bool isJoined);

  void OnClickJoin();
  void OnClickOut();
  void OnClickLevelUp();
  void OnClickInfo();

  // ---- data ---------------------------------------------------------------------------
  int32_t id = 0;
  CharacterInfo* info = nullptr;
  const CharacterData* data = nullptr;
  int32_t sorting = 0;
  bool isJoined = false;
  // Under `parent`, so it goes with the row; replaced every time the row is set.
  GameObject* model = nullptr;

  // ---- callbacks ----------------------------------------------------------------------
  Action join;
  Action outGame;
  Action levelUp;
  Action infoEvent;

  // ---- display ------------------------------------------------------------------------
  Image* imageBackground = nullptr;
  Image* imageFace = nullptr;
  Image* imageGrade = nullptr;
  // The grade by shape, beside the grade colours of the frame and the grade name.
  GradeMark* gradeMark = nullptr;
  std::vector<std::string> spriteListGrade;  // by grade - 1
  Text* textGrade = nullptr;
  Image* imageClass = nullptr;
  std::vector<std::string> spriteListClass;  // by ClassType value
  Text* textName = nullptr;
  Text* textLevel = nullptr;
  Text* textAttackPower = nullptr;
  Text* textAttackSpeed = nullptr;
  Text* textLevelCost = nullptr;
  // The copies held against those the next step needs, capped at full.
  Slider* objectAwaken = nullptr;
  Text* textAwakenLevel = nullptr;
  Text* textAwakenCount = nullptr;
  Text* textNoCount = nullptr;
  Text* textPassiveSkill = nullptr;
  GameObject* parent = nullptr;
  Button* buttonUpgrade = nullptr;
  Button* buttonLevelUp = nullptr;
  Button* buttonJoin = nullptr;
  Button* buttonOutGame = nullptr;
  Button* buttonInfo = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Sets the row again as it stands, so that a change shows at once.
  void Redraw();
  // The party membership as the record has it now.
  void RedrawWithCurrentParty();

  Subscription awakened_;
  std::vector<Subscription> clicks_;
};

}  // namespace vanguard
