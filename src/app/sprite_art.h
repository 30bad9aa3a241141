#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/color.h"

namespace vanguard {

// How the window draws an image's sprite: a colour emoji glyph, or a rounded panel.
struct SpriteLook {
  enum class Kind : int32_t { Panel = 0, Glyph = 1 };
  Kind kind = Kind::Panel;
  std::string glyph;             // the emoji, for a glyph
  Color color = Color::white();  // multiplied with the image's own colour
};

// Resolves sprite names: the shared sprites keep their glyph or panel colour, a model
// template's asset name (hero faces) shows the model's appearance glyph, a name that is
// itself an emoji shows as that emoji, and anything else is a plain panel. Answers are
// kept, since the same few names are asked for every frame.
class SpriteArt final {
 public:
  const SpriteLook& Look(std::string_view sprite);

  // Whether the name is written as an emoji rather than as an asset name.
  static bool IsEmoji(std::string_view name);

 private:
  static SpriteLook Resolve(std::string_view sprite);

  std::unordered_map<std::string, SpriteLook> looks_;
};

}  // namespace vanguard
