#pragma once

#include <map>
#include <string>

#include "engine/audio_clip.h"
#include "engine/audio_clip_library.h"

namespace vanguard {

// Synthesizing sets the process-wide clip lengths; other suites in the same test program
// expect the headless lengths, so a test that synthesizes puts them back when it ends.
class ClipLengthGuard final {
 public:
  ClipLengthGuard() {
    for (const AudioClip* clip : AudioClipLibrary::All()) lengths_[clip->name()] = clip->length();
  }
  ~ClipLengthGuard() {
    for (AudioClip* clip : AudioClipLibrary::All()) {
      const auto found = lengths_.find(clip->name());
      clip->SetLength(found != lengths_.end() ? found->second : AudioClipLibrary::defaultLength);
    }
  }
  ClipLengthGuard(const ClipLengthGuard&) = delete;
  ClipLengthGuard& operator=(const ClipLengthGuard&) = delete;

 private:
  std::map<std::string, float> lengths_;
};

}  // namespace vanguard
