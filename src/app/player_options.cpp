// The options for players, and where they come from: the command line over the settings file.
#include "app/player_options.hpp"

#include <CLI/CLI.hpp>
#include <map>

#include "app/settings_file.hpp"
#include "app/xdg_folders.hpp"
#include "platform/keyboard/key_bindings.hpp"
#include "platform/keyboard/key_usage_names.hpp"

#ifndef WANDER_VERSION
#define WANDER_VERSION "0"
#endif

namespace wander::app {

namespace {

// Notes the first problem of the window's options, for the program to say after the parse.
void Refuse(PlayerOptions& player, std::string problem) {
  // Later problems are dropped, so the message is about the first wrong value met. Nothing is
  // thrown: the parse goes on, and the caller has to look at windowProblem.
  if (player.windowProblem.empty()) {
    player.windowProblem = std::move(problem);
  }
}

// Runs once for the default and again whenever the option is given. Key 0 stands for no second
// key; a name that is no key leaves the key set before.
void SetScreenshotKey(PlayerOptions& player, const std::string& name) {
  if (name == "none" || name.empty()) {
    player.window.screenshotKey = 0;
    return;
  }
  auto key = platform::KeyUsageNamed(name);
  if (!key) {
    Refuse(player, "the screenshot key \"" + name +
                       "\" is no key (names such as F12, Pause, ScrollLock, "
                       "Insert)");
    return;
  }
  player.window.screenshotKey = *key;
}

void SetPadEscButton(PlayerOptions& player, const std::string& name) {
  auto button = platform::PadButtonNamed(name);
  if (!button) {
    Refuse(player,
           "the pad button \"" + name +
               "\" is no button (a, b, x, y, back, start, leftshoulder, rightshoulder, ...)");
    return;
  }
  player.window.padEscButton = *button;
}

// Replaces the whole table instead of adding to it, so entries must hold all the bindings wanted
// at once. When an entry is refused the former table stays.
void SetBindings(PlayerOptions& player, const std::vector<std::string>& entries) {
  auto bindings = platform::BindingsWith(entries);
  if (!bindings) {
    Refuse(player, bindings.error());
    return;
  }
  player.window.bindings = std::move(*bindings);
}

}  // namespace

// The options keep references to player and its window, and ApplySettingsFile runs their callbacks
// again after the parse, so player must outlive both steps.
void AddPlayerOptions(CLI::App& app, PlayerOptions& player) {
  platform::WindowOptions& window = player.window;
  // The defaults go through the same setters as the options, before any parsing, so an option that
  // is not given leaves them in place.
  SetBindings(player, {});
  SetScreenshotKey(player, "F12");
  SetPadEscButton(player, "back");
  app.add_option("--scale", window.scale,
                 "Window: starting size as a whole multiple of the picture, 1 to 16; a size larger "
                 "than the desktop is reduced to the largest that fits")
      ->type_name("N")
      ->check(CLI::Range(1, 16));
  app.add_flag("--fullscreen", window.fullscreen, "Window: start in full screen");
  // The option is named in the negative: a positive count clears the field.
  app.add_flag_function(
      "--no-notices", [&window](std::int64_t count) { window.notices = count <= 0; },
      "Window: no notices over the picture (a screenshot saved, full screen switched, the hint to "
      "press a key at the start)");
  app.add_flag("--square-pixels", window.squarePixels,
               "Window: show square pixels (320x200) instead of the 4:3 shape of the monitors of "
               "the time");
  // Not configurable, so SettableOptions leaves it out: a settings file cannot name another one.
  // --replay-speed and --record are kept to the command line in the same way.
  app.add_option("--config", player.settingsFile,
                 "Settings file to read before the command line, which overrides it (default "
                 "$XDG_CONFIG_HOME/wander/wander.conf; lines such as scale = 3, bind = [\"W=up\"]; "
                 "man 6 wander lists them)")
      ->type_name("FILE")
      ->configurable(false);
  app.set_version_flag("--version", "wander " WANDER_VERSION, "Print the version and end");
  // The delimiter splits W=up,S=down into two entries, and the callback gets the entries together
  // as one list, as SetBindings needs.
  app.add_option_function<std::vector<std::string>>(
         "--bind",
         [&player](const std::vector<std::string>& entries) { SetBindings(player, entries); },
         "Window: bind a host key to a game key (up, down, left, right, esc, or none to "
         "unbind), such as W=up or \"Keypad 8=up\"; repeat it or give a list with commas. "
         "The arrows, the number pad's 8, 2, 4, 6 and Esc are bound by default")
      ->type_name("KEY=GAMEKEY")
      ->delimiter(',');
  app.add_option_function<std::string>(
         "--screenshot-dir",
         [&window](const std::string& folder) {
           window.screenshotFolder = folder;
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
  app.add_option("--replay-speed", player.window.replaySpeed,
                 "Window: how fast --keys @FILE plays a recording's keys: 1 at the pace they were "
                 "recorded at (the default), 2 twice as fast, 0 at once. A key of your own during "
                 "the replay ends it, and the game goes on with yours; headless runs play at once")
      ->type_name("N")
      ->check(CLI::Range(0.0, 1000.0))
      ->configurable(false);
  app.add_option("--record", player.recordFile,
                 "When the program ends, write the clock it started with and every key the game "
                 "received, for --keys @FILE to replay")
      ->type_name("FILE")
      ->configurable(false);
}

std::filesystem::path SettingsFile(const CLI::App& app, const PlayerOptions& player) {
  // Asks whether the option was given, not whether its text is empty; ApplySettingsFile makes the
  // same test to tell a named file from the default one, which may be absent.
  if (app.count("--config") > 0) {
    return player.settingsFile;
  }
  return DefaultConfigFile();
}

namespace {

// The number of single-character edits that make a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the edit distance table, reused for each letter of a. At the start row[j] is j, the
  // insertions that make the first j letters of b from nothing.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Kept before it is overwritten: it is the diagonal neighbour of the next column.
      std::size_t above = row[j];
      // The cheapest of dropping a letter of a, inserting one of b, or replacing one, which is
      // free when they match. "scal" to "scale" costs 1; two swapped letters, as in "sclae", cost
      // 2.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The options a settings file may set: the long options of the command line that are
// configurable, but for the program's own (help, version, the settings file itself).
std::vector<CLI::Option*> SettableOptions(CLI::App& app) {
  std::vector<CLI::Option*> settable;
  for (CLI::Option* option : app.get_options()) {
    const std::string name = option->get_single_name();
    // Options without a long name are left out, which lets UnknownSetting take the front of
    // get_lnames without a check.
    if (option->get_configurable() && !option->get_lnames().empty() && name != "help" &&
        name != "version" && name != "config") {
      settable.push_back(option);
    }
  }
  return settable;
}

std::string UnknownSetting(const std::string& name, const std::vector<CLI::Option*>& settable) {
  std::string closest;
  std::size_t closestDistance = 3;  // more edits than two is another word
  for (const CLI::Option* option : settable) {
    std::size_t distance = EditDistance(name, option->get_lnames().front());
    // Strictly less, so among equally close names the first one listed is suggested. "fulscreen"
    // is one edit from "fullscreen" and gets it as a hint; a name three or more edits from all of
    // them gets the pointer to the manual.
    if (distance < closestDistance) {
      closest = option->get_lnames().front();
      closestDistance = distance;
    }
  }
  std::string problem = "unknown setting '" + name + "'";
  return closest.empty() ? problem + " (man 6 wander lists them)"
                         : problem + " (did you mean '" + closest + "'?)";
}

// Whether an option given on the command line excludes this one.
bool ExcludedByCommandLine(const CLI::Option& option) {
  for (const CLI::Option* other : option.get_excludes()) {
    if (other->count() > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Call it after the command line is parsed, since the counts of the options decide what the file
// may still set. Values reach their fields through the references AddPlayerOptions stored, not
// through player here. A wrong key, button or binding comes back in windowProblem, not in this
// result, so check both.
platform::Result<void> ApplySettingsFile(CLI::App& app, const PlayerOptions& player) {
  std::filesystem::path file = SettingsFile(app, player);
  auto settings = ReadSettingsFile(file, app.count("--config") > 0);
  if (!settings) {
    return platform::Problem{settings.error()};
  }
  const std::vector<CLI::Option*> settable = SettableOptions(app);
  // A setting given on two lines takes the later one, as a later line overrides an earlier.
  std::map<std::string, int> lastLine;
  for (const Setting& setting : *settings) {
    lastLine[setting.name] = setting.line;
  }
  for (const Setting& setting : *settings) {
    auto at = [&](const std::string& what) {
      return platform::Problem{file.string() + ":" + std::to_string(setting.line) + ": " + what};
    };
    CLI::Option* option = nullptr;
    for (CLI::Option* candidate : settable) {
      if (candidate->check_lname(setting.name)) {
        option = candidate;
      }
    }
    if (option == nullptr) {
      // Comes before the test for overridden lines, so a misspelt name is reported wherever it
      // stands.
      return at(UnknownSetting(setting.name, settable));
    }
    // The command line overrides the file.
    if (lastLine[setting.name] != setting.line || option->count() > 0 ||
        ExcludedByCommandLine(*option)) {
      // Skipped before its value is looked at, so a wrong value on an overridden line raises no
      // problem.
      continue;
    }
    // An option that expects no value is a flag. On the command line its name is enough, but in
    // the file it needs true or false.
    const bool isFlag = option->get_expected_max() == 0;
    if (isFlag) {
      // isList is tested first, so values[0] is not read from an empty list.
      if (setting.isList || (setting.values[0] != "true" && setting.values[0] != "false")) {
        return at(setting.name + " is true or false, not " +
                  (setting.isList ? std::string("a list") : "'" + setting.values[0] + "'"));
      }
    } else if (setting.values.size() != 1 && option->get_expected_max() == 1) {
      // An empty list is refused here too: scale = [] has 0 values and scale = [2, 3] has 2, while
      // scale = [3] passes.
      return at(setting.name + " takes one value, not a list");
    }
    // Only an option that takes several values gets here with none: bind = [] keeps the default
    // bindings.
    if (setting.values.empty()) {
      continue;  // an empty list sets nothing
    }
    try {
      // The parse is over, so the callback must be run by hand; it checks and converts the value,
      // and a scale of 20 throws here because of the range 1 to 16.
      option->add_result(setting.values);
      option->run_callback();
    } catch (const CLI::Error& error) {
      std::string reason = error.what();
      // The parser names the option as the command line has it; the file names the setting.
      if (reason.starts_with(option->get_name() + ": ")) {
        // Cuts the name and the two characters of ": ", so a reason that starts with "--scale: "
        // goes on from the words after it.
        reason = reason.substr(option->get_name().size() + 2);
      }
      return at("'" + setting.values.front() + "' is refused for " + setting.name + ": " + reason);
    }
  }
  return {};
}

}  // namespace wander::app
