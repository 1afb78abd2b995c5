// The window module found beside the program or where it is installed, loaded once, and
// checked to come from the same build as the program.
#include "platform/window/loader/window_module_loader.hpp"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace wander::platform {

namespace {

namespace fs = std::filesystem;

// The module's file. The program's folder comes from the kernel, never from the command line or
// the current folder, as the file found is run.
Result<fs::path> WindowModuleFile() {
  std::error_code status;
  fs::path program = fs::read_symlink("/proc/self/exe", status);
  if (status || !program.is_absolute()) {
    return Problem{"the program's own folder is unknown (/proc/self/exe: " +
                   (status ? status.message() : program.string()) + ")"};
  }
  fs::path beside = program.parent_path() / WindowModuleFileName;
  fs::path installed =
      program.parent_path().parent_path() / WANDER_WINDOW_MODULE_DIR / WindowModuleFileName;
  for (const fs::path& file : {beside, installed}) {
    if (fs::exists(file, status)) {
      return file;
    }
  }
  return Problem{std::string("the window module ") + WindowModuleFileName +
                 " is missing (looked for " + beside.string() + " and " + installed.string() + ")"};
}

}  // namespace

Result<const WindowModule*> LoadWindowModule() {
  static const WindowModule* loaded = nullptr;
  if (loaded != nullptr) {
    return loaded;
  }
  auto file = WindowModuleFile();
  if (!file) {
    return Problem{file.error()};
  }
  // Bound lazily, as the libraries the program links are: binding all of the window library's
  // at once would cost a window's start more than linking it did. The module itself was linked
  // with every symbol resolved.
  void* library = ::dlopen(file->c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return Problem{reason != nullptr ? reason : file->string() + " cannot be loaded"};
  }
  auto entry = reinterpret_cast<WindowModuleEntry>(::dlsym(library, WindowModuleEntryName));
  const WindowModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr) {
    ::dlclose(library);
    return Problem{file->string() + " is no window module of this game"};
  }
  // The version first: a table of another interface may be shorter than this one.
  if (module->interfaceVersion != WindowModuleInterface ||
      std::strcmp(module->version, WANDER_VERSION) != 0) {
    std::string version = module->version;
    ::dlclose(library);
    return Problem{file->string() + " comes from another build (version " + version +
                   ", the program's " + WANDER_VERSION + "); install the two together"};
  }
  if (module->makePlatform == nullptr || module->openViewer == nullptr) {
    ::dlclose(library);
    return Problem{file->string() + " is no window module of this game"};
  }
  loaded = module;
  return loaded;
}

}  // namespace wander::platform
