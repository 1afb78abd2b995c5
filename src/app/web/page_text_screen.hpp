// The page's screen outside the graphics mode, where the console's text is drawn.
#pragma once

#include "graphics/screen.hpp"
#include "graphics/text_console.hpp"
#include "platform/web/web_platform.hpp"

namespace wander::app::web {

// The console's text drawn by the game's own text console on a screen as the graphics mode
// starts it (every pixel attribute 0, the standard palette), so that a report written before
// the mode looks as one written just after it: the report of the window's display, where the
// page has no terminal.
class PageTextScreen final : public platform::web::TextScreen {
 public:
  PageTextScreen();

  void Write(std::string_view bytes) override { console_.Write(bytes); }
  const platform::VideoMemory& Memory() const override { return screen_.Memory(); }

 private:
  graphics::Screen screen_;
  graphics::TextConsole console_{screen_};
};

}  // namespace wander::app::web
