#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_clip.h"

namespace vanguard {

// The process's audio clips by name. A clip, once added, keeps its address for the life
// of the process (players hold pointers to it); adding a name again only changes its
// length, which is how the window front end puts in the lengths it synthesized.
class AudioClipLibrary final {
 public:
  // Headless clips get this length unless their owner gives one.
  static constexpr float defaultLength = 1.0f;

  AudioClipLibrary() = delete;

  // Adds the clip or sets its length; returns it. An empty name, or a negative or
  // non-finite length, is refused (logged) and answers null.
  static AudioClip* Add(std::string_view name, float lengthSeconds = defaultLength);
  // The clip of that name, or null when there is none (a clip that cannot be loaded
  // leaves its player silent).
  static AudioClip* Load(std::string_view name);
  // Every clip, in the order added.
  static std::vector<AudioClip*> All();
};

}  // namespace vanguard
