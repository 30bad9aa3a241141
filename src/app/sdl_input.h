#pragma once

#include <functional>

#include "engine/vector2.h"

union SDL_Event;

namespace vanguard {

class EventSystem;

// Turns SDL's events into the event system's input: the left button and the motion as
// the pointer, the wheel as a scroll where the pointer last was, typed text, and the back
// key (Escape, or a phone's back) with the keys a focused field takes. What an event asks
// of the window itself comes back as a request.
class SdlInput final {
 public:
  enum class Request { none, quit, pause, resume, resize };
  // Window pixels to canvas units.
  using ToCanvas = std::function<Vector2(int x, int y)>;

  explicit SdlInput(ToCanvas toCanvas);

  Request Translate(const SDL_Event& event, EventSystem& input);

 private:
  ToCanvas toCanvas_;
  Vector2 pointer_;
};

}  // namespace vanguard
