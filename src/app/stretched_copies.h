#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;

namespace vanguard {

class SurfaceBlender;

// Textures drawn at a size of their own, stretched once instead of every frame. The software
// renderer puts a copy on whole pixels (it drops the fractions of its place and size) and
// stretches it when that size is not the source's, through a scratch surface it makes anew
// for every draw; for a smoothly scaled texture that is exactly a copy of the stretched
// picture, so the stretched picture is kept and copied one to one, pixel for pixel the same
// frame at a fraction of the cost. Other renderers draw the texture as asked.
class StretchedCopies final {
 public:
  // With a blender, the copies keep their pixels and are blended through it.
  explicit StretchedCopies(SDL_Renderer* renderer, SurfaceBlender* blender = nullptr);
  ~StretchedCopies();
  StretchedCopies(const StretchedCopies&) = delete;
  StretchedCopies& operator=(const StretchedCopies&) = delete;

  // Draws `source` of `texture` into `dst`, as SDL_RenderCopyF would. `identity` names what
  // the texture shows: a texture's address is reused once it is freed, so the copies go by
  // what they show (empty: nothing to keep it by, drawn as asked).
  void Copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& dst,
            std::string_view identity);

  // Called once per frame: frees copies not drawn for a while.
  void EndFrame();

  int cached() const { return static_cast<int>(copies_.size()); }
  int made() const { return made_; }  // stretched copies made so far

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
    std::vector<uint32_t> pixels;  // what the texture holds, when kept for the blender
  };

  Entry Stretch(SDL_Texture* texture, const SDL_Rect& source, int width, int height);

  SDL_Renderer* renderer_;
  SurfaceBlender* blender_;
  bool software_ = false;
  std::unordered_map<std::string, Entry> copies_;
  std::string key_;
  uint64_t frame_ = 0;
  int made_ = 0;
};

}  // namespace vanguard
