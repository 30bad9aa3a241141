/*
 * Feeds hand-made SDL events to SdlInput and checks what comes of them: clicks, drags, scrolling,
 * text and back keys in the UI, or the request returned for window events. Each helper builds one
 * SDL_Event, Send hands it to Translate together with the fixture's event system, and widgets on
 * the test canvas show the effect. Points are written in canvas units, turned into window pixels
 * by Mouse and turned back by the mapping given to SdlInput. Translate is called directly, without
 * SDL's queue, so events act in the order they are sent.
 */
#include "app/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/subscription.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_fixture.h"

namespace vanguard {
namespace {

// Window pixels are canvas units upside down: y grows downwards from the top.
constexpr int kWindowHeight = 1000;

class SdlInputTest : public WidgetTest {
 protected:
  // Flips y as the window would: canvas (150, 410) becomes pixel (150, 590), which the mapping
  // held by input turns back into (150, 410). Coordinates are cut to whole pixels, so only
  // whole-number points survive the round trip unchanged.
  static SDL_Event Mouse(Uint32 type, Vector2 canvasPoint, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    const int x = static_cast<int>(canvasPoint.x);
    const int y = kWindowHeight - static_cast<int>(canvasPoint.y);
    // SDL_Event is a union, so the position has to go into the member that belongs to the type.
    if (type == SDL_MOUSEMOTION) {
      event.motion.x = x;
      event.motion.y = y;
    } else {
      event.button.button = button;
      event.button.x = x;
      event.button.y = y;
    }
    return event;
  }
  static SDL_Event Key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
  }
  static SDL_Event Typed(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // strncpy pads the rest of its range with zeros, so a text shorter than the buffer arrives
    // terminated.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
  }
  static SDL_Event Wheel(int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    return event;
  }
  static SDL_Event Window(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
  }

  SdlInput::Request Send(const SDL_Event& event) { return input.Translate(event, events()); }
  void Tap(Vector2 at) {
    Send(Mouse(SDL_MOUSEBUTTONDOWN, at));
    Send(Mouse(SDL_MOUSEBUTTONUP, at));
  }

  SdlInput input{[](int x, int y) {
    return Vector2{static_cast<float>(x), static_cast<float>(kWindowHeight - y)};
  }};
};

TEST_F(SdlInputTest, TheLeftButtonTapsAndDragsWhereTheWindowPixelIsOnTheCanvas) {
  Button& button = MakeButton("Button", &canvas, At(100, 100, 200, 100));
  int clicks = 0;
  const Subscription clicked = button.onClick.Subscribe([&] { ++clicks; });
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
  Tap({350, 150});  // beside it
  // The same point as the tap that counted, so nothing but the mouse button can explain the
  // missing click.
  Send(Mouse(SDL_MOUSEBUTTONDOWN, {150, 150}, SDL_BUTTON_RIGHT));
  Send(Mouse(SDL_MOUSEBUTTONUP, {150, 150}, SDL_BUTTON_RIGHT));
  EXPECT_EQ(clicks, 1) << "only the left button is the finger";

  GameObject& track = Element("Slider", &canvas, At(100, 400, 200, 20));
  track.AddComponent<Image>();
  auto& slider = track.AddComponent<Slider>();
  slider.SetMaxValue(10.0f);
  Send(Mouse(SDL_MOUSEMOTION, {150, 410}));  // a hover moves nothing
  EXPECT_FLOAT_EQ(slider.value(), 0.0f);
  Send(Mouse(SDL_MOUSEBUTTONDOWN, {150, 410}));
  Send(Mouse(SDL_MOUSEMOTION, {250, 410}));
  Send(Mouse(SDL_MOUSEBUTTONUP, {250, 410}));
  // The track runs from x 100 to 300, so releasing at 250 is 150 / 200 = 0.75 of the way, and 0.75
  // of the maximum 10 is 7.5.
  EXPECT_FLOAT_EQ(slider.value(), 7.5f);
}

TEST_F(SdlInputTest, TheWheelScrollsWhatThePointerIsOver) {
  GameObject& view = Element("Scroll", &canvas, At(100, 100, 300, 400));
  view.AddComponent<Image>();
  // The content is 1000 units tall in a view of 400, which leaves 600 to scroll.
  GameObject& content = Element("Content", &view, {{0, 0}, {0, 1000}, {0, 1}, {1, 1}, {0.5f, 1}});
  content.AddComponent<Image>();
  auto& scroll = view.AddComponent<ScrollView>();
  scroll.SetContent(content.rectTransform());

  // The wheel events made here carry no position, so the last motion decides what scrolls. Each
  // turn of the wheel needs its motion sent first.
  Send(Mouse(SDL_MOUSEMOTION, {600, 300}));  // beside the list
  Send(Wheel(-1));
  // 1 is the top of the list, where it starts; a wheel step of -1 moves down and lowers the value.
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1.0f);
  Send(Mouse(SDL_MOUSEMOTION, {200, 300}));
  Send(Wheel(-1));
  EXPECT_LT(scroll.verticalNormalizedPosition(), 1.0f);
}

TEST_F(SdlInputTest, TypingGoesToTheFocusedFieldAndEscapeOrBackIsTheBackKey) {
  GameObject& object = Element("Field", &canvas, At(100, 600, 300, 60));
  object.AddComponent<Image>();
  auto& field = object.AddComponent<InputField>();
  field.SetTextComponent(&Element("Text", &object, {}).AddComponent<Text>());
  std::vector<std::string> submitted;
  const Subscription submit =
      field.onSubmit.Subscribe([&](const std::string& text) { submitted.push_back(text); });

  // Nothing focused: the editing keys go nowhere.
  Send(Typed("x"));
  Send(Key(SDLK_BACKSPACE));
  Send(Key(SDLK_RETURN));
  EXPECT_EQ(field.text(), "");
  EXPECT_TRUE(submitted.empty());

  Tap({150, 630});
  ASSERT_EQ(events().focused(), &field);
  Send(Typed("Aria"));
  Send(Typed("한"));
  // The Korean syllable takes three bytes in UTF-8, and one backspace must remove all three to
  // leave "Aria".
  Send(Key(SDLK_BACKSPACE));
  EXPECT_EQ(field.text(), "Aria");
  // The keypad's Enter submits as well, and exactly once: the Return sent before the field had
  // focus must not show up here.
  Send(Key(SDLK_KP_ENTER));
  EXPECT_EQ(submitted, std::vector<std::string>{"Aria"});

  int backs = 0;
  const Subscription back = EventSystem::BackKeyPressed.Subscribe([&] { ++backs; });
  Send(Key(SDLK_ESCAPE));
  Send(Key(SDLK_AC_BACK));
  // A plain letter is no back key, so the count stays at 2: one for Escape and one for
  // SDLK_AC_BACK, the key SDL reports for Android's back button.
  Send(Key(SDLK_a));
  EXPECT_EQ(backs, 2);
}

TEST_F(SdlInputTest, WindowEventsComeBackAsRequests) {
  struct Case {
    const char* what;
    SDL_Event event;
    SdlInput::Request request;
  };
  // These three are recognised by their type alone, while the window events below share one type
  // and differ in window.event.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event background{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_Event foreground{};
  foreground.type = SDL_APP_DIDENTERFOREGROUND;
  const Case cases[] = {
      {"closed", quit, SdlInput::Request::quit},
      {"sent to the background", background, SdlInput::Request::pause},
      {"back in the foreground", foreground, SdlInput::Request::resume},
      {"minimized", Window(SDL_WINDOWEVENT_MINIMIZED), SdlInput::Request::pause},
      {"restored", Window(SDL_WINDOWEVENT_RESTORED), SdlInput::Request::resume},
      {"maximized", Window(SDL_WINDOWEVENT_MAXIMIZED), SdlInput::Request::resume},
      {"resized", Window(SDL_WINDOWEVENT_SIZE_CHANGED), SdlInput::Request::resize},
      {"focused", Window(SDL_WINDOWEVENT_FOCUS_GAINED), SdlInput::Request::none},
      {"a key", Key(SDLK_a), SdlInput::Request::none},
  };
  // Restored and maximized both answer resume, so a minimized window that returns at full size
  // does not stay paused. Gaining focus answers none, so it must not be relied on to resume.
  for (const Case& c : cases) EXPECT_EQ(Send(c.event), c.request) << c.what;
}

}  // namespace
}  // namespace vanguard
