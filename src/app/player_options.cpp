// The options for players, and where they come from: the command line over the settings file.
#include "app/player_options.hpp"

#include "app/xdg_folders.hpp"

#ifndef WANDER_VERSION
#define WANDER_VERSION "0"
#endif

namespace wander::app {

void AddPlayerOptions(CLI::App& app, WindowSettings& window, PlayerOptions& player) {
  std::filesystem::path defaultConfig = DefaultConfigFile();
  app.set_config("--config", defaultConfig.string(),
                 "Settings file to read before the command line, which overrides it (default "
                 "$XDG_CONFIG_HOME/wander/wander.conf; lines such as scale = 3, bind = [\"W=up\"]; "
                 "man 6 wander lists them)")
      ->type_name("FILE");
  // A setting the file names but the program does not know is a mistake worth a word.
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.set_version_flag("--version", "wander " WANDER_VERSION, "Print the version and end");
  app.add_option("--bind", window.bindings,
                 "Window: bind a host key to a game key (up, down, left, right, esc, or none to "
                 "unbind), such as W=up or \"Keypad 8=up\"; repeat it or give a list with commas. "
                 "The arrows, the number pad's 8, 2, 4, 6 and Esc are bound by default")
      ->type_name("KEY=GAMEKEY")
      ->delimiter(',');
  app.add_option("--screenshot-dir", window.screenshotFolder,
                 "Window: where the screenshot keys save (default $XDG_PICTURES_DIR/Wander)")
      ->type_name("DIR");
  app.add_option("--screenshot-key", window.screenshotKey,
                 "Window: a screenshot key besides Print Screen, which desktops often keep for "
                 "themselves (default F12; none for no second key)")
      ->type_name("KEY");
  app.add_flag("--screenshot-as-shown", window.screenshotAsShown,
               "Window: save beside each screenshot the picture as the window shows it (4:3, "
               "scaled), as NAME-shown.png");
  app.add_option("--pad-esc", window.padEscButton,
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
