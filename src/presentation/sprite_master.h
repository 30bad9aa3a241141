#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/enums.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/ui/image.h"
#include "engine/vector2.h"

namespace vanguard {

// The shared icons and colours, handed out by enumeration value or grade (grades start
// at 1), and the sizing of an icon into a box. Sprites are asset names; this service is
// also the one that knows each shared sprite's pixel size and the emoji glyph or panel
// colour the window draws for it. One per scene; screens reach it through `instance`.
class SpriteMaster final : public Component {
 public:
  // A sprite the service knows: its name, its size in pixels and how it is drawn (a glyph,
  // or a rounded panel of the colour when there is no glyph).
  struct SpriteAsset {
    std::string_view name;
    std::string_view glyph;
    Vector2 size;
    Color color = Color::white();
  };

  // Every sprite of a face or icon that the service does not list is an emoji glyph, and
  // emoji are square.
  static constexpr Vector2 defaultSpriteSize{128.0f, 128.0f};

  // Set to the latest SpriteMaster made; null once it is gone.
  static inline SpriteMaster* instance = nullptr;

  // Filled with the game's shared sprites; a scene may replace any list.
  SpriteMaster();
  ~SpriteMaster() override;

  std::vector<std::string> classList;                       // by ClassType value
  std::vector<std::string> gradeMarkList;                   // by grade - 1
  std::vector<std::string> gradeBackgroundList;             // by grade - 1
  std::vector<std::string> gradeMarkBackgroundList;         // by grade - 1
  std::vector<Color> gradeColorList;                        // by grade - 1
  std::vector<std::string> costList;                        // by CostType value
  std::vector<std::string> treasureBackgroundGradeSprites;  // by grade - 1

  const std::string& GetClass(ClassType type) const;
  const std::string& GetCost(CostType type) const;
  const std::string& GetGradeMark(int32_t grade) const;
  const std::string& GetGradeBackground(int32_t grade) const;
  const std::string& GetGradeMarkBackground(int32_t grade) const;
  Color GetGradeColor(int32_t grade) const;
  const std::string& GetTreasureBackgroundGradeSprites(int32_t grade) const;

  // Puts the sprite on the image and sizes the image so that its longer side is `size`,
  // keeping the sprite's proportions.
  static void SetImageSprite(Image& image, const std::string& sprite, float size);
  void SetImageSprite(Image& image, CostType type, float size) const;

  // The shared sprites, in list order.
  static std::span<const SpriteAsset> Sprites();
  // A sprite's size in pixels: a listed sprite's own, else the square of an emoji glyph;
  // nothing for no name. This is the lookup that sizes images natively.
  static std::optional<Vector2> SpriteSize(std::string_view sprite);
  // The glyph the window draws for a listed sprite; empty for a panel or an unknown name.
  static std::string_view Glyph(std::string_view sprite);
  // The listed sprite of that name, or null.
  static const SpriteAsset* Find(std::string_view sprite);

 protected:
  void OnDestroy() override;

 private:
  // Put back when this service goes, so that sizes never outlive the scene that set them.
  Image::SpriteSizeLookup previousLookup_;
};

}  // namespace vanguard
