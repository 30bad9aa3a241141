/*
 * Sorts SDL events into two paths: input for the event system, passed on at once, and requests
 * about the window or the app, returned to the caller. Pointer events go through the canvas
 * conversion first, and the last position is kept between calls because a wheel event is sent on
 * with that position.
 */
#include "app/sdl_input.h"

#include <SDL.h>

#include <utility>

#include "engine/ui/event_system.h"

namespace vanguard {
namespace {

// Minimizing pauses the game and restoring resumes it; a new size is the window's to take.
SdlInput::Request TranslateWindow(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
      return SdlInput::Request::pause;
    // SDL sends this for a size change by the user or by the program, so RESIZED, which
    // accompanies it, can fall to the default and the resize is reported once.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return SdlInput::Request::resize;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      return SdlInput::Request::resume;
    default:
      return SdlInput::Request::none;
  }
}

void TranslateKey(const SDL_Event& event, EventSystem& input) {
  switch (event.key.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      input.PressBackKey();
      break;
    case SDLK_BACKSPACE:
      // Without a focused field the key is dropped here, while the back key above goes through
      // regardless of focus.
      if (input.focused() != nullptr) input.Backspace();
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (input.focused() != nullptr) input.Submit();
      break;
    default:
      break;
  }
}

}  // namespace

// The function must be callable: an empty one throws at the first pointer event.
SdlInput::SdlInput(ToCanvas toCanvas) : toCanvas_(std::move(toCanvas)) {}

SdlInput::Request SdlInput::Translate(const SDL_Event& event, EventSystem& input) {
  switch (event.type) {
    case SDL_QUIT:
      return Request::quit;
    case SDL_APP_WILLENTERBACKGROUND:
      return Request::pause;
    case SDL_APP_DIDENTERFOREGROUND:
      return Request::resume;
    case SDL_WINDOWEVENT:
      return TranslateWindow(event);
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        pointer_ = toCanvas_(event.button.x, event.button.y);
        input.PointerDown(pointer_);
      }
      break;
    case SDL_MOUSEMOTION:
      // The position is kept even with no button down, so that a wheel turn after a plain hover
      // scrolls under the cursor; the event system hears of the motion only during a press.
      pointer_ = toCanvas_(event.motion.x, event.motion.y);
      if (input.isPointerDown()) input.PointerMove(pointer_);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        pointer_ = toCanvas_(event.button.x, event.button.y);
        input.PointerUp(pointer_);
      }
      break;
    case SDL_MOUSEWHEEL:
      input.Scroll(pointer_,
                   {static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)});
      break;
    case SDL_TEXTINPUT:
      input.TypeText(event.text.text);
      break;
    case SDL_KEYDOWN:
      TranslateKey(event, input);
      break;
    default:
      break;
  }
  return Request::none;
}

}  // namespace vanguard
