// The page's text screen: a screen in the graphics mode of a display of its own.
#include "app/web/page_text_screen.hpp"

#include "platform/headless/headless_platform.hpp"
#include "platform/memory/memory_drive.hpp"
#include "platform/memory/memory_parts.hpp"
#include "runtime/machine.hpp"

namespace wander::app::web {

PageTextScreen::PageTextScreen() {
  // The mode is set as the game sets it, on a display that shows nothing, so that the screen
  // starts exactly as the game's does.
  platform::MemoryDrive drive;
  platform::DiscardedOutput output;
  platform::HeadlessPlatform display(drive, output);
  runtime::Machine machine(display);
  screen_.SetGraphicsMode(machine);
}

}  // namespace wander::app::web
