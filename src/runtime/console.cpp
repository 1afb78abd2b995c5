// The console: standard output, and the screen when the display shows console text.
#include "runtime/console.hpp"

namespace wander::runtime {

void Console::Write(std::string_view bytes) {
  platform_.WriteStandardOutput(bytes);
  if (screen_ != nullptr && platform_.DisplayShowsConsole()) {
    screen_->Write(bytes);
  }
}

}  // namespace wander::runtime
