// The window module found beside the program or where it is installed, loaded once, and
// checked to come from the same build as the program.
#include "platform/window/loader/window_module_loader.hpp"

#include "platform/module/module_file.hpp"

namespace wander::platform {

Result<const WindowModule*> LoadWindowModule() {
  static const WindowModule* loaded = nullptr;
  if (loaded == nullptr) {
    // Bound lazily: binding all of the window library's symbols at once would cost a window's
    // start more than linking it did.
    auto module = LoadModuleTable<WindowModule>(
        WindowModuleFileName, WindowModuleEntryName, "window module", WindowModuleInterface,
        WANDER_VERSION, [](const WindowModule& table) {
          return table.makePlatform != nullptr && table.openViewer != nullptr;
        });
    if (!module) {
      return Problem{module.error()};
    }
    loaded = *module;
  }
  return loaded;
}

}  // namespace wander::platform
