// The window module found beside the program or where it is installed, loaded once, and
// checked to come from the same build as the program.
#include "platform/window/window_module_loader.hpp"

#include <cstring>

#include "platform/window/module_file.hpp"
#include "platform/window/window_build.hpp"

namespace wander::platform {

namespace {

constexpr const char* What = "window module";

Result<const WindowModule*> LoadFromFile() {
  auto file = FindModuleFile(WindowModuleFileName, What);
  if (!file) {
    return Problem{file.error()};
  }
  auto entry = LoadModuleEntry(*file, WindowModuleEntryName, What);
  if (!entry) {
    return Problem{entry.error()};
  }
  const auto* table = reinterpret_cast<WindowModuleEntry>(*entry)();
  if (table == nullptr || table->build == nullptr) {
    return Problem{file->string() + " is no " + What + " of this game"};
  }
  // The identity first: a table of another build may be shaped otherwise past it.
  if (std::strcmp(table->build, WindowModuleBuild) != 0) {
    return Problem{file->string() + " comes from another build (build " +
                   std::string(table->build) + ", the program's " + WindowModuleBuild +
                   "); install the two together"};
  }
  if (table->makePlatform == nullptr || table->openViewer == nullptr) {
    return Problem{file->string() + " is no " + What + " of this game"};
  }
  return table;
}

}  // namespace

Result<const WindowModule*> LoadWindowModule() {
  // Bound lazily: binding all of the window library's symbols at once would cost a window's
  // start more than linking it did.
  static const Result<const WindowModule*> loaded = LoadFromFile();
  return loaded;
}

}  // namespace wander::platform
