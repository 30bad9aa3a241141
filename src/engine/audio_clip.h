#pragma once

#include <string>
#include <utility>

namespace vanguard {

// A sound by name ("button", "stagebgm"), with its length. The clip itself holds no
// samples: the window front end synthesizes them and sets the real length, while a
// headless run keeps the length it was registered with.
class AudioClip final {
 public:
  AudioClip(std::string name, float lengthSeconds)
      : name_(std::move(name)), length_(lengthSeconds) {}
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  void SetLength(float seconds) { length_ = seconds; }

 private:
  std::string name_;
  float length_;
};

}  // namespace vanguard
