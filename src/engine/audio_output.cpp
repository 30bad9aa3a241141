/*
 * Holds the process's one current output as a non-owning pointer, backed by a silent output that
 * is built on the first call to Current.
 */
#include "engine/audio_output.h"

#include "engine/null_audio_output.h"

namespace vanguard {
namespace {

AudioOutput* registered = nullptr;

}  // namespace

AudioOutput& AudioOutput::Current() {
  static NullAudioOutput silent;
  return registered ? *registered : silent;
}

AudioOutput* AudioOutput::Register(AudioOutput* output) {
  AudioOutput* previous = registered;
  registered = output;
  return previous;
}

}  // namespace vanguard
