// A window that shows screens its caller draws and tells of the keys pressed in it: what the
// tools' preview asks of the window module, with nothing of the window library in it.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace wander::platform {

// The keys a viewer tells of, by the label of the key on the keyboard in use (Q is the key that
// types q); every other key is passed over.
enum class ViewerKey { Escape, Q, Right, Left, PageDown, PageUp, Up, Down, O, Tab, F11, P };

struct ViewerEvent {
  enum class Kind {
    Closed,   // the window was closed (or the window library can wait no longer)
    Key,      // key was pressed
    Changed,  // Wake was called
  };
  Kind kind = Kind::Closed;
  ViewerKey key = ViewerKey::Escape;  // only for Kind::Key
};

// An open window, closed when the viewer goes; one at a time per process. It draws the last
// screen shown again by itself whenever the window needs it (uncovered, resized, the renderer's
// textures lost).
class ScreenViewer {
 public:
  virtual ~ScreenViewer() = default;

  // Shows memory, every pixel through its 256 DAC registers, scaled as the game's window does.
  virtual void Show(const VideoMemory& memory) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Switches between a window and desktop full screen.
  virtual void ToggleFullscreen() = 0;
  // Sleeps, costing no CPU, until the window is closed, a key of ViewerKey is pressed or Wake
  // is called.
  virtual ViewerEvent WaitEvent() = 0;
  // Makes WaitEvent give Changed; may be called from any thread while the viewer lives.
  virtual void Wake() = 0;
};

}  // namespace wander::platform
