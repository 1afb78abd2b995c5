// Faults of the X window system turned into ends of the run.
#include "platform/sdl/x11_faults.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define WANDER_HAS_X11_HEADERS 1
#endif

namespace wander::platform::sdl {

namespace {

// Set by OnError and never cleared, so it stays true for the rest of the run, even if
// CatchX11Faults is called again.
bool windowDestroyed = false;

// The X library's handlers are plain functions without a context argument, so OnConnectionLost
// reaches the action through this static, which is built on first use.
std::function<void()>& DisplayLostAction() {
  static std::function<void()> action;
  return action;
}

#ifdef WANDER_HAS_X11_HEADERS

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

// BadWindow and BadDrawable: what every request on a window destroyed from outside gets.
constexpr unsigned char BadWindowCode = 3;
constexpr unsigned char BadDrawableCode = 9;

int OnError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindowCode || error->error_code == BadDrawableCode) {
    windowDestroyed = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // This only queues the event; the handler itself sends no X request, which Xlib forbids here.
    SDL_PushEvent(&quit);
    return 0;
  }
  std::fprintf(stderr, "wander: the X server refused a request (error %d, request %d.%d)\n",
               error->error_code, error->request_code, error->minor_code);
  // Xlib ignores the value; returning at all is what lets the run go on.
  return 0;
}

// Xlib ends the process itself if this handler returns, so it leaves by _exit with our own status.
int OnConnectionLost(Display*) {
  if (DisplayLostAction()) {
    DisplayLostAction()();
  }
  std::fprintf(stderr, "wander: the display went away\n");
  // _exit does not flush the C streams, so buffered standard output would be lost without this.
  std::fflush(stdout);
  ::_exit(DisplayLostStatus);
}

#endif

}  // namespace

bool X11WindowDestroyed() {
  return windowDestroyed;
}

void CatchX11Faults(std::function<void()> displayLost) {
  // Stored before the driver check, so the action is replaced even when no handler gets installed.
  DisplayLostAction() = std::move(displayLost);
#ifdef WANDER_HAS_X11_HEADERS
  // The driver is null until the video subsystem is initialised, so an earlier call installs
  // nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
    return;
  }
  // The very library the window library loaded; nothing new is loaded here.
  void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) {
    return;
  }
  auto setError = reinterpret_cast<SetErrorHandler>(::dlsym(library, "XSetErrorHandler"));
  auto setIoError = reinterpret_cast<SetIoErrorHandler>(::dlsym(library, "XSetIOErrorHandler"));
  if (setError != nullptr) {
    setError(OnError);
  }
  if (setIoError != nullptr) {
    setIoError(OnConnectionLost);
  }
  ::dlclose(library);
#endif
}

}  // namespace wander::platform::sdl
