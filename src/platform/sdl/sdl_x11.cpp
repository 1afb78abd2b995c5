// The X display's window manager, looked up through the window library's own connection.
#include "platform/sdl/sdl_x11.hpp"

// The window library's description of its X connection brings the X library's declarations.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace wander::platform::sdl {

namespace {

// The calls are taken from the copy of the X library the window library has loaded, so that
// the window module does not link the X library itself.
struct X11Calls {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
};

bool HasCheckWindow(const X11Calls& x11, Display* display) {
  // A window manager that follows the desktop conventions names its check window on the root.
  Atom check = x11.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) {
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  int status = x11.getWindowProperty(display, x11.defaultRootWindow(display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &count, &remaining, &data);
  bool running = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) {
    x11.free(data);
  }
  return running;
}

}  // namespace

bool WindowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) {
    return true;  // An X library we do not know: full screen is left to the window library.
  }
  X11Calls x11{
      reinterpret_cast<decltype(&XInternAtom)>(::dlsym(library, "XInternAtom")),
      reinterpret_cast<decltype(&XDefaultRootWindow)>(::dlsym(library, "XDefaultRootWindow")),
      reinterpret_cast<decltype(&XGetWindowProperty)>(::dlsym(library, "XGetWindowProperty")),
      reinterpret_cast<decltype(&XFree)>(::dlsym(library, "XFree")),
  };
  bool running = true;
  if (x11.internAtom != nullptr && x11.defaultRootWindow != nullptr &&
      x11.getWindowProperty != nullptr && x11.free != nullptr) {
    running = HasCheckWindow(x11, info.info.x11.display);
  }
  ::dlclose(library);
  return running;
}

}  // namespace wander::platform::sdl
