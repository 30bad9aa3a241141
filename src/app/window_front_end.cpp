/*
 * Runs the game either live in an SDL window or offscreen into a single PNG, and reports the
 * outcome as a status number. Run validates the screen name, reroutes the debug log and picks the
 * path. Both paths find the fonts, build a World, GlyphCache and SceneRenderer in that order, and
 * tell the desktop device its screen size before GameStartup::Begin. The window path then loops
 * over events, world step, drawing and waiting, while the offscreen path steps a fixed number of
 * frames and draws only once at the end.
 */
#include "app/window_front_end.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "app/fatal_error.h"
#include "app/frame_pacer.h"
#include "app/game_startup.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/scene_renderer.h"
#include "app/screen_showcase.h"
#include "app/sdl_audio_output.h"
#include "app/sdl_input.h"
#include "app/viewport.h"
#include "engine/application.h"
#include "engine/audio_output.h"
#include "engine/debug_log.h"
#include "engine/desktop_device.h"
#include "engine/device.h"
#include "engine/platform.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// A fixed step makes the game time in a picture independent of the machine's speed: 90 frames are
// 1.5 seconds of play however long they take to compute.
constexpr float kScreenshotFrameSeconds = 1.0f / 60.0f;
// The offline check and the first placements settle before a screen is brought up.
constexpr int kScreenshotWarmFrames = 3;

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};

std::string KnownScreens() {
  std::string names;
  for (std::string_view name : ScreenShowcase::Names()) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

bool KnownScreen(std::string_view name) {
  // Bound once, so that begin and end belong to the same list even if Names returns it by value.
  const auto& names = ScreenShowcase::Names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The desktop device reports the screen the interface is laid out on, which the canvas
// scalers read: the design frame inside the window (the battle's field fills the rest),
// and of the simulated unsafe margins the part that reaches into that frame.
void ApplyScreenFacts(int width, int height,
                      const std::optional<WindowFrontEnd::SafeAreaMargins>& margins) {
  auto* desktop = dynamic_cast<DesktopDevice*>(&Platform::GetDevice());
  // Another kind of device keeps its own idea of the screen.
  if (desktop == nullptr) return;
  const Viewport frame = Viewport::Fit(width, height, Canvas::designResolution);
  // A 540 x 960 window with the 750 x 1334 canvas gets the scale min(0.72, 0.7196), so the frame
  // is 539.7 x 960 and is reported as 540 x 960. The floor of 1 matters for an output of size
  // zero, where the frame would round to nothing.
  desktop->SetScreenSize(std::max(1, static_cast<int>(std::lround(frame.WidthPixels()))),
                         std::max(1, static_cast<int>(std::lround(frame.HeightPixels()))));
  // In a 1000 x 1334 output the frame starts 125 pixels in, so a left margin of 150 is reported as
  // 25 and one of 100 as 0. Without the option the device's margins stay untouched.
  if (margins) {
    const Viewport::Margins inside =
        frame.IntoFrame({static_cast<float>(margins->top), static_cast<float>(margins->bottom),
                         static_cast<float>(margins->left), static_cast<float>(margins->right)});
    desktop->SetSafeAreaMargins(inside.top, inside.bottom, inside.left, inside.right);
  }
}

// Members are destroyed in reverse order, so the renderer goes before the window it draws into;
// keep the window declared first.
struct Display {
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
};

// Opens the window and its renderer: 0, or what Run answers (noDisplay: play headless).
int OpenDisplay(const WindowFrontEnd::Options& options, std::ostream& err, Display& display) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    err << "No display to open a window on (" << SDL_GetError()
        << "); the game plays headless instead.\n";
    return WindowFrontEnd::noDisplay;
  }
  // With no display SDL falls back to drivers that draw nowhere; a window nobody can see is
  // no window, unless the driver was asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    err << "No display to open a window on (only the \"" << driver
        << "\" video driver is there); the game plays headless instead.\n";
    // SDL counts subsystem starts, so the successful one above is given back before the caller
    // goes on headless.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return WindowFrontEnd::noDisplay;
  }
  display.window.reset(SDL_CreateWindow("Endless Vanguard", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!display.window) {
    err << "No window could be opened (" << SDL_GetError()
        << "); the game plays headless instead.\n";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return WindowFrontEnd::noDisplay;
  }
  SDL_Window* window = display.window.get();
  // A hardware renderer is tried first, a software one if that fails. Vertical sync is not
  // requested; the pace is left to FramePacer.
  display.renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED));
  if (!display.renderer)
    display.renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
  if (!display.renderer) {
    err << "error: no renderer for the window (" << SDL_GetError() << ")\n";
    // Unlike noDisplay, this is an error: a window did open, so the caller is not told to play
    // headless.
    return 2;
  }
  return 0;
}

// Sound is welcome but not needed: without a device the game plays silent. The output is
// the game's while this lives.
class Sound final {
 public:
  explicit Sound(std::ostream& err) {
    std::string problem;
    output_ = SdlAudioOutput::Open(&problem);
    if (output_) {
      AudioOutput::Register(output_.get());
    } else {
      err << "Sound is off: " << problem << '\n';
    }
  }
  ~Sound() {
    // The destructor body runs before output_ is destroyed, so the registered raw pointer is
    // withdrawn while it still points to a live object.
    if (output_) AudioOutput::Register(nullptr);
  }
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

 private:
  std::unique_ptr<SdlAudioOutput> output_;
};

// The game's frames in the window until it is closed or the game quits.
void PlayInWindow(const WindowFrontEnd::Options& options, Display& display,
                  const GlyphCache::Fonts& fonts) {
  SDL_Window* window = display.window.get();
  SDL_Renderer* renderer = display.renderer.get();
  // The order of these locals matters: the scene uses the glyphs, and the input's callback below
  // refers to the scene, so each must outlive what is declared after it.
  World world;
  GlyphCache glyphs(renderer, fonts);
  SceneRenderer scene(renderer, glyphs);
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  ApplyScreenFacts(outputWidth, outputHeight, options.safeArea);
  GameStartup::Begin(world, options.adverts, true);

  FramePacer pacer;
  bool paused = false;
  SdlInput input([&](int x, int y) {
    // Window coordinates become output pixels, then canvas units. On a high-density display with a
    // 540-wide window and a 1080-wide output, x = 100 is pixel 200. Sizes are asked for on each
    // call, so a resize needs no bookkeeping here, and a zero window size falls back to a ratio of
    // 1 instead of dividing by zero.
    int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const float sx = windowWidth > 0 ? static_cast<float>(outputWidth) / windowWidth : 1.0f;
    const float sy = windowHeight > 0 ? static_cast<float>(outputHeight) / windowHeight : 1.0f;
    return scene.viewport().ToCanvas({static_cast<float>(x) * sx, static_cast<float>(y) * sy});
  });
  const auto setPaused = [&](bool value) {
    // Repeated requests for the same state are dropped, so the game hears of a pause or a resume
    // once per change.
    if (paused == value) return;
    paused = value;
    Application::RaisePause(value);
    pacer.Restart();  // the time away is not a frame of play
  };

  bool running = true;
  while (running) {
    SDL_Event event;
    // The queue is emptied before the world steps, so a frame sees all input that has arrived; a
    // quit leaves the rest unread.
    while (running && SDL_PollEvent(&event) != 0) {
      switch (input.Translate(event, EventSystem::Current())) {
        case SdlInput::Request::quit:
          running = false;
          break;
        case SdlInput::Request::pause:
          setPaused(true);
          break;
        case SdlInput::Request::resume:
          setPaused(false);
          break;
        case SdlInput::Request::resize:
          SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
          ApplyScreenFacts(outputWidth, outputHeight, options.safeArea);
          break;
        case SdlInput::Request::none:
          break;
      }
    }
    if (!running || Platform::GetDevice().QuitRequested()) break;

    if (paused) {
      // Nothing is stepped in the background; reminders that come due are shown.
      SDL_WaitEventTimeout(nullptr, 1000);
      // Runs after each wait: about once a second when nothing happens, sooner when an event ends
      // the wait. The null event passed to the wait leaves that event queued for SDL_PollEvent
      // above, so a restore is handled at once.
      if (options.whileInBackground) options.whileInBackground();
      continue;
    }

    // The system's input method follows the focused text field.
    const bool typing = EventSystem::Current().focused() != nullptr;
    // Compared with SDL's own state, so text input is started or stopped only when the focus
    // really changes it.
    if (typing != (SDL_IsTextInputActive() == SDL_TRUE)) {
      typing ? SDL_StartTextInput() : SDL_StopTextInput();
    }

    world.Step(pacer.BeginFrame());
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    scene.Draw(outputWidth, outputHeight);
    SDL_RenderPresent(renderer);
    // The rate is read anew each frame because the game may change it while running.
    pacer.EndFrame(Time::targetFrameRate());
  }
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(Options options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

int WindowFrontEnd::Run() {
  if (!KnownScreen(options_.screen)) {
    err_ << "error: unknown screen \"" << options_.screen << "\" (known: " << KnownScreens()
         << ")\n";
    return 1;
  }
  // The game's running commentary stays out of the terminal; warnings and errors do not.
  const Debug::Sink previousSink = Debug::SetSink([this](LogLevel level, std::string_view line) {
    if (level != LogLevel::Info) err_ << line << '\n';
  });
  const int status = options_.screenshot ? RunScreenshot() : RunWindow();
  // The sink above captures this object, so it must not stay installed after Run returns.
  Debug::SetSink(previousSink);
  return status;
}

int WindowFrontEnd::RunScreenshot() {
  std::string problem;
  const std::optional<GlyphCache::Fonts> fonts = GlyphCache::FindFonts(&problem);
  if (!fonts) {
    err_ << "error: " << problem << '\n';
    return 2;
  }
  try {
    World world;
    OffscreenTarget target(options_.width, options_.height);
    GlyphCache glyphs(target.renderer(), *fonts);
    SceneRenderer scene(target.renderer(), glyphs, target.surface());
    ApplyScreenFacts(target.width(), target.height(), options_.safeArea);
    GameStartup::Begin(world, options_.adverts, ScreenShowcase::OnTitle(options_.screen));
    // At least one step must follow the opening of the screen. A request for 1 frame becomes 4:
    // the screen opens after the third and the fourth steps it; the default 90 leaves it 87.
    const int frames = std::max(options_.frames, kScreenshotWarmFrames + 1);
    for (int frame = 0; frame < frames; ++frame) {
      world.Step(kScreenshotFrameSeconds);
      if (frame == kScreenshotWarmFrames - 1) ScreenShowcase::Open(options_.screen);
    }
    scene.Draw(target.width(), target.height());
    target.SavePng(*options_.screenshot);
    out_ << "Wrote " << options_.screenshot->string() << " (" << target.width() << " x "
         << target.height() << ", screen " << options_.screen << ", " << frames << " frames)\n";
    for (const std::string& missing : scene.MissingGlyphs()) {
      // A missing glyph is only a warning: the picture is already written and the status stays 0.
      err_ << "warning: no glyph for " << missing << '\n';
    }
  } catch (const std::runtime_error& error) {
    err_ << "error: " << error.what() << '\n';
    return 2;
  } catch (...) {
    // Runtime errors are reported by their message with status 2; anything else thrown gets its
    // status from FatalError.
    return FatalError::Report(err_);
  }
  return 0;
}

int WindowFrontEnd::RunWindow() {
  Display display;
  if (const int status = OpenDisplay(options_, err_, display); status != 0) return status;
  // SDL starts with blending off for fills, and translucent ones would then overwrite what is
  // beneath. WorldRenderer switches it off for its own opaque fills and puts this mode back
  // afterwards.
  SDL_SetRenderDrawBlendMode(display.renderer.get(), SDL_BLENDMODE_BLEND);
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    err_ << "error: text rendering cannot start (" << TTF_GetError() << ")\n";
    return 2;
  }
  std::string problem;
  const std::optional<GlyphCache::Fonts> fonts = GlyphCache::FindFonts(&problem);
  if (!fonts) {
    err_ << "error: " << problem << '\n';
    return 2;
  }
  // Declared outside the try block, so the output stays registered until PlayInWindow has returned
  // and its World is gone. It needs a name: a temporary would unregister at the end of this
  // statement.
  const Sound sound(err_);
  try {
    PlayInWindow(options_, display, *fonts);
  } catch (const std::runtime_error& error) {
    err_ << "error: " << error.what() << '\n';
    return 2;
  } catch (...) {
    return FatalError::Report(err_);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return 0;
}

}  // namespace vanguard
