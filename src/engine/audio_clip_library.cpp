/*
 * Keeps one process-wide list of clips, filled by Add and searched by Load. Add looks the name up
 * through Load first, so a name is listed once and adding it again keeps the clip's address.
 */
#include "engine/audio_clip_library.h"

#include <cmath>
#include <string>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

// Never shrinks: players anywhere may hold a clip for as long as the process runs.
std::vector<std::unique_ptr<AudioClip>>& Clips() {
  // Built on first use, so other statics' initializers may add clips. Growth moves the
  // unique_ptrs, not the clips they own.
  static std::vector<std::unique_ptr<AudioClip>> clips;
  return clips;
}

}  // namespace

AudioClip* AudioClipLibrary::Add(std::string_view name, float lengthSeconds) {
  if (name.empty() || !std::isfinite(lengthSeconds) || lengthSeconds < 0.0f) {
    Debug::LogError("Audio clip \"" + std::string(name) + "\" of " + std::to_string(lengthSeconds) +
                    " seconds refused");
    return nullptr;
  }
  if (AudioClip* clip = Load(name)) {
    clip->SetLength(lengthSeconds);
    return clip;
  }
  Clips().push_back(std::make_unique<AudioClip>(std::string(name), lengthSeconds));
  return Clips().back().get();
}

AudioClip* AudioClipLibrary::Load(std::string_view name) {
  // The match is exact, case included; an empty name finds nothing because Add refuses it.
  for (const auto& clip : Clips()) {
    if (clip->name() == name) return clip.get();
  }
  return nullptr;
}

std::vector<AudioClip*> AudioClipLibrary::All() {
  std::vector<AudioClip*> all;
  all.reserve(Clips().size());
  for (const auto& clip : Clips()) all.push_back(clip.get());
  return all;
}

}  // namespace vanguard
