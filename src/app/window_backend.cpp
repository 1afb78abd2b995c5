// The window backend, made for the program: the names of its settings resolved without the
// window library, and the window module loaded only when a window is wanted.
#include "app/backends.hpp"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "app/xdg_folders.hpp"
#include "platform/window/host_key_names.hpp"
#include "platform/window/window_module.hpp"

namespace wander::app {

namespace {

namespace fs = std::filesystem;

std::optional<platform::WindowOptions> Resolved(const WindowSettings& window, std::string& error) {
  platform::WindowOptions options;
  options.scale = window.scale;
  options.fullscreen = window.fullscreen;
  options.squarePixels = window.squarePixels;
  options.screenshotAsShown = window.screenshotAsShown;
  options.fullscreenChanged = window.fullscreenChanged;
  options.screenshotFolder = window.screenshotFolder.empty() ? DefaultScreenshotFolder()
                                                             : fs::path(window.screenshotFolder);
  auto bindings = platform::BindingsWith(window.bindings, error);
  if (!bindings) {
    return std::nullopt;
  }
  options.bindings = std::move(*bindings);
  if (window.screenshotKey != "none" && !window.screenshotKey.empty()) {
    auto key = platform::HostKeyNamed(window.screenshotKey);
    if (!key) {
      error = "the screenshot key \"" + window.screenshotKey +
              "\" is no key (names such as F12, Pause, ScrollLock, Insert)";
      return std::nullopt;
    }
    options.screenshotKey = *key;
  }
  auto button = platform::PadButtonNamed(window.padEscButton);
  if (!button) {
    error = "the pad button \"" + window.padEscButton +
            "\" is no button (a, b, x, y, back, start, leftshoulder, rightshoulder, ...)";
    return std::nullopt;
  }
  options.padEscButton = *button;
  options.displayLost = window.displayLost;
  return options;
}

platform::Problem NoWindow(const std::string& reason) {
  return {"cannot open a window: " + reason + "; run with --headless to play without one"};
}

// The module's file: beside the program, else in the installed library folder. The program's
// folder comes from the kernel, never from the command line or the current folder, as the file
// found is run.
platform::Result<fs::path> WindowModuleFile() {
  std::error_code status;
  fs::path program = fs::read_symlink("/proc/self/exe", status);
  if (status || !program.is_absolute()) {
    return NoWindow("the program's own folder is unknown (/proc/self/exe: " +
                    (status ? status.message() : program.string()) + ")");
  }
  fs::path beside = program.parent_path() / platform::WindowModuleFileName;
  fs::path installed = program.parent_path().parent_path() / WANDER_WINDOW_MODULE_DIR /
                       platform::WindowModuleFileName;
  for (const fs::path& file : {beside, installed}) {
    if (fs::exists(file, status)) {
      return file;
    }
  }
  return NoWindow(std::string("the window module ") + platform::WindowModuleFileName +
                  " is missing (looked for " + beside.string() + " and " + installed.string() +
                  ")");
}

// Loads the module once; it stays loaded for the rest of the run, as the backends it makes run
// its code until the very end.
platform::Result<const platform::WindowModule*> LoadWindowModule() {
  static const platform::WindowModule* loaded = nullptr;
  if (loaded != nullptr) {
    return loaded;
  }
  auto file = WindowModuleFile();
  if (!file) {
    return platform::Problem{file.error()};
  }
  // Bound lazily, as the libraries the program links are: binding all of the window library's
  // at once would cost a window's start more than linking it did. The module itself was linked
  // with every symbol resolved.
  void* library = ::dlopen(file->c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return NoWindow(reason != nullptr ? reason : file->string() + " cannot be loaded");
  }
  auto entry = reinterpret_cast<platform::WindowModuleEntry>(
      ::dlsym(library, platform::WindowModuleEntryName));
  const platform::WindowModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->makePlatform == nullptr) {
    ::dlclose(library);
    return NoWindow(file->string() + " is no window module of this game");
  }
  if (module->interfaceVersion != platform::WindowModuleInterface ||
      std::strcmp(module->version, WANDER_VERSION) != 0) {
    std::string version = module->version;
    ::dlclose(library);
    return NoWindow(file->string() + " comes from another build (version " + version +
                    ", the program's " + WANDER_VERSION + "); install the two together");
  }
  loaded = module;
  return loaded;
}

}  // namespace

bool CheckWindowSettings(const WindowSettings& window, std::string& error) {
  return Resolved(window, error).has_value();
}

platform::Result<std::unique_ptr<platform::Platform>> MakeWindowPlatform(
    platform::WindowParts parts, const WindowSettings& window) {
  auto module = LoadWindowModule();
  if (!module) {
    return platform::Problem{module.error()};
  }
  std::string error;
  auto options = Resolved(window, error);
  return (*module)->makePlatform(std::move(parts), options.value_or(platform::WindowOptions{}));
}

}  // namespace wander::app
