// A virtual X server of the test's own, and what a person at it does: look, type, close.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x11/rgb_picture.hpp"

typedef struct _XDisplay Display;

namespace wander::testing {

// An X server without a window manager on a free display number, started for one test and
// stopped with it. DISPLAY names it for the test's own child processes while it runs.
//
// Nothing here waits without end: the server is killed when it does not end on being asked to,
// and a test still running long after it started (an X call that gets no answer, say) has the
// state of its processes printed and the server killed under it, so that it fails with a cause
// instead of reaching the test runner's time limit with nothing said.
class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server and connects to it; false with problem set when this machine cannot
  // (no server program, no key tool, or the server did not come up within a few seconds).
  bool Start(std::string& problem);

  // The display's name, such as ":1".
  const std::string& Name() const { return name_; }

  // The id of the first window titled title once it is shown; nullopt after timeoutSeconds.
  std::optional<unsigned long> WaitForWindow(const std::string& title, int timeoutSeconds) const;

  // Gives the window the keyboard focus, as clicking into it would.
  bool Focus(unsigned long window) const;

  // Types the keys (X key names such as "Right", "alt+Return") into the focused window, each
  // pressed and released in order. Returns false when the key tool failed.
  bool Type(const std::vector<std::string>& keys) const;

  // What the window shows, in 8-bit RGB; nullopt when the window is gone.
  std::optional<RgbPicture> Capture(unsigned long window) const;

  // Asks the window to close as a window manager does for its close button: a WM_DELETE_WINDOW
  // message of the WM_PROTOCOLS kind.
  void RequestClose(unsigned long window) const;

  // Destroys the window from outside, as "xdotool windowclose" does: no message, the window is
  // simply gone. Returns false when the tool failed.
  bool DestroyFromOutside(unsigned long window) const;

  // Ends the X server under the programs connected to it, as when a session ends.
  void StopServer();

 private:
  void WatchForAHang();
  void EndServer();

  pid_t server_ = -1;
  Display* connection_ = nullptr;
  std::string name_;

  std::mutex watchLock_;
  std::condition_variable watchWake_;
  bool watchEnds_ = false;
  pid_t watchedServer_ = -1;  // the server the watch kills when the test hangs
  std::thread watch_;
};

}  // namespace wander::testing
