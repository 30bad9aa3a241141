/*
 * Plays no sound: starts are listed by name for Heard, and stopping removes nothing.
 */
#include "support/recording_audio_output.h"

#include <algorithm>

#include "engine/audio_clip.h"

namespace vanguard {

AudioOutput::Voice RecordingAudioOutput::Start(const AudioClip& clip, float /*volume*/, bool loop) {
  started.push_back(clip.name() + (loop ? " (loop)" : ""));
  return next++;
}

void RecordingAudioOutput::Stop(Voice /*voice*/) {}

void RecordingAudioOutput::SetVolume(Voice /*voice*/, float /*volume*/) {}

// An exact match: a looping "theme" is found only as "theme (loop)".
bool RecordingAudioOutput::Heard(const std::string& name) const {
  return std::find(started.begin(), started.end(), name) != started.end();
}

}  // namespace vanguard
