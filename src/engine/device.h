#pragma once

#include <string>

namespace vanguard {

// Facts about the device the game runs on, and the few things the game asks of it.
// The desktop implementation keeps its unique identifier in the data folder; tests use a
// double that records what was asked.
class Device {
 public:
  virtual ~Device() = default;

  // Stable for the installation: made once and kept. It is the player's login credential,
  // so it is never shown to or sent to other players.
  virtual std::string UniqueIdentifier() = 0;
  // "English", "Korean", ...: the name of the system language.
  virtual std::string SystemLanguageName() const = 0;
  virtual std::string ApplicationVersion() const = 0;
  // Ends the application as soon as the current frame is over.
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
};

}  // namespace vanguard
