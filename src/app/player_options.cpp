// The options for players, and where they come from: the command line over the settings file.
#include "app/player_options.hpp"

#include <CLI/CLI.hpp>

#include "app/xdg_folders.hpp"
#include "platform/keyboard/host_key_names.hpp"
#include "platform/keyboard/key_bindings.hpp"

#ifndef WANDER_VERSION
#define WANDER_VERSION "0"
#endif

namespace wander::app {

namespace {

// Notes the first problem of the window's options, for the program to say after the parse.
void Refuse(PlayerOptions& player, std::string problem) {
  if (player.windowProblem.empty()) {
    player.windowProblem = std::move(problem);
  }
}

void SetScreenshotKey(PlayerOptions& player, const std::string& name) {
  if (name == "none" || name.empty()) {
    player.window.screenshotKey = 0;
    return;
  }
  auto key = platform::HostKeyNamed(name);
  if (!key) {
    Refuse(player,
           "the screenshot key \"" + name + "\" is no key (names such as F12, Pause, ScrollLock, "
           "Insert)");
    return;
  }
  player.window.screenshotKey = *key;
}

void SetPadEscButton(PlayerOptions& player, const std::string& name) {
  auto button = platform::PadButtonNamed(name);
  if (!button) {
    Refuse(player, "the pad button \"" + name +
                       "\" is no button (a, b, x, y, back, start, leftshoulder, rightshoulder, ...)");
    return;
  }
  player.window.padEscButton = *button;
}

void SetBindings(PlayerOptions& player, const std::vector<std::string>& entries) {
  auto bindings = platform::BindingsWith(entries);
  if (!bindings) {
    Refuse(player, bindings.error());
    return;
  }
  player.window.bindings = std::move(*bindings);
}

}  // namespace

void AddPlayerOptions(CLI::App& app, PlayerOptions& player) {
  platform::WindowOptions& window = player.window;
  SetBindings(player, {});
  SetScreenshotKey(player, "F12");
  SetPadEscButton(player, "back");
  window.screenshotFolder = DefaultScreenshotFolder();
  app.add_option("--scale", window.scale,
                 "Window: starting size as a whole multiple of the picture, 1 to 16; a size larger "
                 "than the desktop is reduced to the largest that fits")
      ->type_name("N")
      ->check(CLI::Range(1, 16));
  app.add_flag("--fullscreen", window.fullscreen, "Window: start in full screen");
  app.add_flag("--square-pixels", window.squarePixels,
               "Window: show square pixels (320x200) instead of the 4:3 shape of the monitors of "
               "the time");
  std::filesystem::path defaultConfig = DefaultConfigFile();
  app.set_config("--config", defaultConfig.string(),
                 "Settings file to read before the command line, which overrides it (default "
                 "$XDG_CONFIG_HOME/wander/wander.conf; lines such as scale = 3, bind = [\"W=up\"]; "
                 "man 6 wander lists them)")
      ->type_name("FILE");
  // A setting the file names but the program does not know is a mistake worth a word.
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.set_version_flag("--version", "wander " WANDER_VERSION, "Print the version and end");
  app.add_option_function<std::vector<std::string>>(
         "--bind", [&player](const std::vector<std::string>& entries) { SetBindings(player, entries); },
                 "Window: bind a host key to a game key (up, down, left, right, esc, or none to "
                 "unbind), such as W=up or \"Keypad 8=up\"; repeat it or give a list with commas. "
                 "The arrows, the number pad's 8, 2, 4, 6 and Esc are bound by default")
      ->type_name("KEY=GAMEKEY")
      ->delimiter(',');
  app.add_option_function<std::string>(
         "--screenshot-dir",
         [&window](const std::string& folder) {
           window.screenshotFolder = folder.empty() ? DefaultScreenshotFolder() : std::filesystem::path(folder);
         },
         "Window: where the screenshot keys save (default $XDG_PICTURES_DIR/Wander)")
      ->type_name("DIR");
  app.add_option_function<std::string>(
         "--screenshot-key", [&player](const std::string& name) { SetScreenshotKey(player, name); },
         "Window: a screenshot key besides Print Screen, which desktops often keep for "
                 "themselves (default F12; none for no second key)")
      ->type_name("KEY");
  app.add_flag("--screenshot-as-shown", window.screenshotAsShown,
               "Window: save beside each screenshot the picture as the window shows it (4:3, "
               "scaled), as NAME-shown.png");
  app.add_option_function<std::string>(
         "--pad-esc", [&player](const std::string& name) { SetPadEscButton(player, name); },
         "Game controllers: the button that gives Esc (default back; a, b, x, y, start, "
                 "leftshoulder, ...). The d-pad and the left stick are the arrows")
      ->type_name("BUTTON");
  app.add_option("--record", player.recordFile,
                 "When the program ends, write the clock it started with and every key the game "
                 "received, for --keys @FILE to replay")
      ->type_name("FILE")
      ->configurable(false);
}

std::filesystem::path SettingsFile(const CLI::App& app) {
  const CLI::Option* config = app.get_config_ptr();
  if (config == nullptr) {
    return {};
  }
  if (config->count() > 0) {
    return config->as<std::string>();
  }
  return DefaultConfigFile();
}

}  // namespace wander::app
