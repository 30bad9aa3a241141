/*
 * Pairs a 32-bit memory surface with an SDL software renderer that draws into it, and hands the
 * result out as a pixel vector or a PNG. Both outputs flush the renderer first, because SDL queues
 * draw commands and the surface may lack them until then.
 */
#include "app/offscreen_target.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace vanguard {
namespace {

int liveTargets = 0;

}  // namespace

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw std::runtime_error("an offscreen target needs a size");
  if (liveTargets == 0 && TTF_WasInit() == 0 && TTF_Init() != 0) {
    throw std::runtime_error(std::string("text rendering cannot start: ") + TTF_GetError());
  }
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_ == nullptr) {
    throw std::runtime_error(std::string("no offscreen surface: ") + SDL_GetError());
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (renderer_ == nullptr) {
    // A constructor that throws never runs its destructor, so the surface is released by hand.
    SDL_FreeSurface(surface_);
    throw std::runtime_error(std::string("no software renderer: ") + SDL_GetError());
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  ++liveTargets;
}

OffscreenTarget::~OffscreenTarget() {
  // The renderer goes first, since it draws into the surface.
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
  --liveTargets;
}

std::vector<uint32_t> OffscreenTarget::ReadPixels() const {
  std::vector<uint32_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  SDL_RenderFlush(renderer_);
  const auto* row = static_cast<const uint8_t*>(surface_->pixels);
  // Copied by row, as pitch may exceed the row's own bytes: at width 3, 12 bytes are taken and the
  // source advances by pitch.
  for (int y = 0; y < height_; ++y) {
    std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width_)],
                row + static_cast<ptrdiff_t>(y) * surface_->pitch,
                static_cast<size_t>(width_) * sizeof(uint32_t));
  }
  return pixels;
}

void OffscreenTarget::SavePng(const std::filesystem::path& file) const {
  SDL_RenderFlush(renderer_);
  if (IMG_SavePNG(surface_, file.c_str()) != 0) {
    throw std::runtime_error("cannot write " + file.string() + ": " + IMG_GetError());
  }
}

}  // namespace vanguard
