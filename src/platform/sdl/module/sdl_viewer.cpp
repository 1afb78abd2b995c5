// The screen viewer on the game's own video: the window library's event queue, slept on, with
// one event type of its own for Wake.
#include "platform/sdl/module/sdl_viewer.hpp"

#include <SDL.h>

#include <optional>

#include "platform/sdl/sdl_video.hpp"

namespace wander::platform::sdl {

namespace {

// Shows a VideoMemory in an SDL window and turns SDL's events into the few a viewer's caller
// needs. OpenSdlViewer makes the viewer and opens it; Show then keeps a copy of the screen, and
// WaitEvent sleeps in the event queue, redrawing that copy by itself when the window needs it. It
// returns only for a mapped key, a Wake, or a quit or failed wait. Wake ends the sleep by pushing
// an event type registered in Open.
std::optional<ViewerKey> ViewerKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      return ViewerKey::Escape;
    case SDLK_q:
      return ViewerKey::Q;
    case SDLK_RIGHT:
      return ViewerKey::Right;
    case SDLK_LEFT:
      return ViewerKey::Left;
    case SDLK_PAGEDOWN:
      return ViewerKey::PageDown;
    case SDLK_PAGEUP:
      return ViewerKey::PageUp;
    case SDLK_UP:
      return ViewerKey::Up;
    case SDLK_DOWN:
      return ViewerKey::Down;
    case SDLK_o:
      return ViewerKey::O;
    case SDLK_TAB:
      return ViewerKey::Tab;
    case SDLK_F11:
      return ViewerKey::F11;
    case SDLK_p:
      return ViewerKey::P;
    default:
      return std::nullopt;
  }
}

class SdlViewer final : public ScreenViewer {
 public:
  explicit SdlViewer(const WindowOptions& options) : video_(options) {}
  // The window is closed while SDL is still running; SDL_Quit has to come last.
  ~SdlViewer() override {
    video_.Close();
    SDL_Quit();
  }
  SdlViewer(const SdlViewer&) = delete;
  SdlViewer& operator=(const SdlViewer&) = delete;

  // Nothing stays open on failure but what the destructor closes.
  Result<void> Open(const std::string& title) {
    // A viewer idle between changes should not keep the desktop awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Comes before SDL_Init, which is where SDL chooses its video driver.
    PreferDisplayDrivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return Problem{NoDisplayReason(SDL_GetError())};
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    if (auto opened = video_.Open(title.c_str()); !opened) {
      return Problem{NoDisplayReason(opened.error())};
    }
    return {};
  }

  void Show(const VideoMemory& memory) override {
    // The copy lets WaitEvent redraw later without asking the caller for the screen again.
    shown_ = memory;
    video_.Present(shown_);
  }

  void SetTitle(const std::string& title) override { video_.SetTitle(title.c_str()); }

  void ToggleFullscreen() override { video_.ToggleFullscreen(); }

  ViewerEvent WaitEvent() override {
    for (;;) {
      SDL_Event event;
      // A failed wait ends like a quit, with a default ViewerEvent, so the loop cannot spin on an
      // error.
      if (SDL_WaitEvent(&event) == 0 || event.type == SDL_QUIT) {
        return {};
      }
      if (wakeEvent_ != NoEvent && event.type == wakeEvent_) {
        return {.kind = ViewerEvent::Kind::Changed};
      }
      if (event.type == SDL_WINDOWEVENT) {
        // Repaints after a change such as an uncovered or resized window, then goes back to sleep
        // without telling the caller.
        video_.Present(shown_);
      } else if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        // A reset can lose what the textures held, so they are forgotten before the redraw.
        video_.ForgetTextures();
        video_.Present(shown_);
      } else if (event.type == SDL_KEYDOWN) {
        // Keys without a ViewerKey are ignored and the wait goes on.
        if (auto key = ViewerKeyOf(event.key.keysym.sym)) {
          return {.kind = ViewerEvent::Kind::Key, .key = *key};
        }
      }
    }
  }

  void Wake() override {
    if (wakeEvent_ == NoEvent) {
      return;
    }
    SDL_Event event{};
    event.type = wakeEvent_;
    // SDL copies the event into its queue, so the local may go out of scope.
    SDL_PushEvent(&event);
  }

 private:
  // What SDL_RegisterEvents gives when it has no event type left.
  static constexpr Uint32 NoEvent = static_cast<Uint32>(-1);

  SdlVideo video_;
  VideoMemory shown_{};
  Uint32 wakeEvent_ = NoEvent;
};

}  // namespace

Result<std::unique_ptr<ScreenViewer>> OpenSdlViewer(const std::string& title,
                                                    const WindowOptions& options) {
  auto viewer = std::make_unique<SdlViewer>(options);
  // On failure the viewer is destroyed on return, which closes the video and quits SDL.
  if (auto opened = viewer->Open(title); !opened) {
    return Problem{opened.error()};
  }
  return std::unique_ptr<ScreenViewer>(std::move(viewer));
}

}  // namespace wander::platform::sdl
