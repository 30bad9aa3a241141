/*
 * Keeps ready-made stretched copies of textures for the software renderer, so that a stretch
 * repeated from frame to frame is done once and then drawn at its own size. Copy draws through the
 * cache or hands the draw to the renderer, Stretch makes a missing entry, and EndFrame frees idle
 * ones. EndFrame must run once per frame, as it also advances the counter that ages the entries.
 */
#include "app/stretched_copies.h"

#include "app/surface_blender.h"

#include <SDL.h>

#include <string>

namespace vanguard {
namespace {

// Copies not drawn for this many frames are freed: a box growing in a tween leaves a trail
// of sizes behind it.
constexpr uint64_t kCopyIdleFrames = 120;

// Edges may touch: a box from 0 to 100 is inside a clip from 0 to 100.
bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

StretchedCopies::StretchedCopies(SDL_Renderer* renderer, SurfaceBlender* blender)
    : renderer_(renderer), blender_(blender) {
  // If the renderer's info cannot be read, this stays false and Copy leaves each draw to the
  // renderer.
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

StretchedCopies::~StretchedCopies() {
  // The entries own their textures as plain pointers. The renderer must still exist here, since
  // destroying it frees its textures too.
  for (auto& [key, entry] : copies_) SDL_DestroyTexture(entry.texture);
}

void StretchedCopies::Copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& dst,
                           std::string_view identity) {
  // Where the software renderer puts it: the fractions dropped.
  const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                    static_cast<int>(dst.h)};
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(texture, &mode);
  // A stretch cut by the clip is sampled from a cut source, and a nearest-pixel stretch
  // blends its own way: those are left to the renderer.
  SDL_Rect clip{0, 0, 0, 0};
  if (SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE) {
    SDL_RenderGetClipRect(renderer_, &clip);
  } else {
    SDL_GetRendererOutputSize(renderer_, &clip.w, &clip.h);
  }
  // A copy pays only for a real change of size: a target 40.7 wide counts as 40, so a 40-wide
  // source of equal height goes straight to the renderer. An empty identity gives nothing to key
  // the copy by.
  if (!software_ || identity.empty() || mode != SDL_ScaleModeLinear || at.w <= 0 || at.h <= 0 ||
      (at.w == source.w && at.h == source.h) || !Inside(at, clip) ||
      SDL_GetRenderTarget(renderer_) != nullptr) {
    SDL_RenderCopyF(renderer_, texture, &source, &dst);
    return;
  }
  // The texture itself is not in the key, so an identity must stand for the same pixels as long as
  // its copies live. The separator keeps numbers apart: without it, x 1, y 23 and x 12, y 3 would
  // both read 123.
  key_.assign(identity);
  for (int v : {source.x, source.y, source.w, source.h, at.w, at.h}) {
    key_ += '\x1f';
    key_ += std::to_string(v);
  }
  auto found = copies_.find(key_);
  if (found == copies_.end()) {
    Entry made = Stretch(texture, source, at.w, at.h);
    if (made.texture == nullptr) {
      SDL_RenderCopyF(renderer_, texture, &source, &dst);
      return;
    }
    found = copies_.emplace(key_, std::move(made)).first;
  }
  Entry& entry = found->second;
  entry.lastUsed = frame_;
  SDL_Texture* copy = entry.texture;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  // Tint, alpha and blend mode are taken from the source at each draw, so one copy serves
  // differently tinted draws.
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_GetTextureBlendMode(texture, &blend);
  SDL_SetTextureColorMod(copy, r, g, b);
  SDL_SetTextureAlphaMod(copy, a);
  SDL_SetTextureBlendMode(copy, blend);
  // Pixels are only filled in when there is a blender, so the check for them also guards the
  // pointer. If the blender declines, the copy is drawn by the renderer below.
  if (blend == SDL_BLENDMODE_BLEND && !entry.pixels.empty() &&
      blender_->Copy(entry.pixels.data(), at.w, {0, 0, at.w, at.h}, at.x, at.y, {r, g, b, a})) {
    return;
  }
  SDL_RenderCopy(renderer_, copy, nullptr, &at);
}

StretchedCopies::Entry StretchedCopies::Stretch(SDL_Texture* texture, const SDL_Rect& source,
                                                int width, int height) {
  SDL_Texture* copy = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, width, height);
  if (copy == nullptr) return {};
  ++made_;
  SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
  // The source is shared: its settings go back as they were.
  Uint8 r, g, b, a;
  SDL_BlendMode blend;
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_GetTextureBlendMode(texture, &blend);
  // The copy must hold the plain pixels: a tint baked in here would be applied again at each draw.
  // Without blending, source alpha is written as it is instead of being mixed with the new
  // texture's undefined contents.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, copy);
  SDL_RenderCopy(renderer_, texture, &source, nullptr);
  Entry entry{copy, frame_, {}};
  if (blender_ != nullptr) {
    entry.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Reads from the current target, so this has to come before the previous target is restored.
    // The pitch is in bytes, four to a pixel. A failed read only empties the pixels; the texture
    // still serves.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, entry.pixels.data(),
                             width * 4) != 0) {
      entry.pixels.clear();
    }
  }
  SDL_SetRenderTarget(renderer_, previous);
  SDL_SetTextureColorMod(texture, r, g, b);
  SDL_SetTextureAlphaMod(texture, a);
  SDL_SetTextureBlendMode(texture, blend);
  return entry;
}

void StretchedCopies::EndFrame() {
  for (auto it = copies_.begin(); it != copies_.end();) {
    // An entry last drawn in frame 10 survives frame 130 and is freed at the end of frame 131,
    // when the difference reaches 121.
    if (frame_ - it->second.lastUsed > kCopyIdleFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = copies_.erase(it);
    } else {
      ++it;
    }
  }
  ++frame_;
}

}  // namespace vanguard
