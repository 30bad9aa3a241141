#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;

namespace vanguard {

// A software renderer drawing into memory: screenshots and the drawing tests need no
// window and no display. It brings up SDL's video and text subsystems as far as drawing
// needs them and puts them back when the last target goes.
class OffscreenTarget final {
 public:
  // Throws std::runtime_error with SDL's reason when the renderer cannot be made.
  OffscreenTarget(int width, int height);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  // The pixels the renderer draws into, for drawing that goes around it (SurfaceBlender).
  SDL_Surface* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixels as 0xAARRGGBB, row after row from the top.
  std::vector<uint32_t> ReadPixels() const;
  // Throws std::runtime_error naming the file when it cannot be written.
  void SavePng(const std::filesystem::path& file) const;

 private:
  int width_;
  int height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace vanguard
