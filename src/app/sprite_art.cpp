#include "app/sprite_art.h"

#include <exception>

#include "definitions/game_definitions.h"
#include "engine/debug_log.h"
#include "presentation/sprite_master.h"

namespace vanguard {

const SpriteLook& SpriteArt::Look(std::string_view sprite) {
  auto it = looks_.find(std::string(sprite));
  if (it == looks_.end()) it = looks_.emplace(std::string(sprite), Resolve(sprite)).first;
  return it->second;
}

bool SpriteArt::IsEmoji(std::string_view name) {
  if (name.empty()) return false;
  // Asset names are ASCII; emoji start with a lead byte of a symbol block (U+2000 and up:
  // arrows, dingbats, the pictographs).
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x80) return false;
  }
  const auto lead = static_cast<unsigned char>(name[0]);
  if (lead >= 0xF0) return true;
  return lead == 0xE2 && name.size() >= 2 && static_cast<unsigned char>(name[1]) >= 0x80;
}

SpriteLook SpriteArt::Resolve(std::string_view sprite) {
  SpriteLook look;
  if (sprite.empty()) return look;
  if (const SpriteMaster::SpriteAsset* asset = SpriteMaster::Find(sprite)) {
    if (!asset->glyph.empty()) {
      look.kind = SpriteLook::Kind::Glyph;
      look.glyph = asset->glyph;
    }
    look.color = asset->color;
    return look;
  }
  if (IsEmoji(sprite)) {
    look.kind = SpriteLook::Kind::Glyph;
    look.glyph = sprite;
    return look;
  }
  try {
    if (const ModelTemplate* model = GameDefinitions::Shared().FindModel(sprite)) {
      if (!model->appearance.glyph.empty()) {
        look.kind = SpriteLook::Kind::Glyph;
        look.glyph = model->appearance.glyph;
      }
    }
  } catch (const std::exception& e) {
    // Content that cannot load stops the game at start-up; here it only costs the picture.
    Debug::LogError(std::string("no model art for ") + std::string(sprite) + ": " + e.what());
  }
  return look;
}

}  // namespace vanguard
