// The page's program: waits for a world from the page, plays it, and starts again when it ends.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recording.hpp"
#include "app/web/page_files.hpp"
#include "app/web/page_sources.hpp"
#include "app/web/page_text_screen.hpp"
#include "game/movement.hpp"
#include "platform/web/page_world.hpp"
#include "platform/web/web_platform.hpp"
#include "runtime/errors.hpp"
#include "session/game_instance.hpp"

namespace wander::platform::web {

namespace {

// The page keeps the world it was given (the bundled one, a folder, an archive) in
// Module.wander.world; the program copies it into drive C for every run, so that each run starts
// from the world as it was given, tile list and all written anew.

// The bodies are JavaScript, which the formatter would break.
// clang-format off
EM_ASYNC_JS(void, PageWaitForWorld, (), { await Module.wander.waitForWorld(); });

// The clock fixed by the page's address, packed as in PageLocalTime; -1 for the real clock.
EM_JS(int, PageFixedClock, (), { return Module.wander.fixedClock(); });

// Builds the world sources of Module.wander.world with the page's world builder (wander-build.js,
// a program of its own, loaded the first time): the world built into Module.wander.built, and
// the builder's errors returned, one a line; empty when it built.
EM_ASYNC_JS(char*, PageBuildSources, (), {
  try {
    if (!Module.wanderBuilder) {
      await new Promise(function (resolve, reject) {
        var script = document.createElement('script');
        script.src = 'wander-build.js';
        script.onload = resolve;
        script.onerror = function () { reject(new Error('wander-build.js did not load')); };
        document.head.appendChild(script);
      });
      Module.wanderBuilder = await WanderBuilder({locateFile: function (name) { return name; }});
    }
    var builder = Module.wanderBuilder;
    builder.wander = {world: Module.wander.world, name: Module.wander.worldName, built: [],
                      errors: []};
    builder._WanderBuildSources();
    Module.wander.built = builder.wander.built;
    var errors = builder.wander.errors;
    builder.wander = null;
    return allocateUTF8(errors.join('\n'));
  } catch (error) {
    // A builder that stopped is loaded afresh for the next sources.
    Module.wanderBuilder = null;
    return allocateUTF8('the page cannot build world sources: ' + ((error && error.message) || error));
  }
});

// How the run ended (a SessionEnd, or NotBuiltEnd), the exit status, and the words to show for
// a failure: the message of its error number, or the build's errors.
EM_JS(void, PageEnded, (int end, int status, const char* words),
      { Module.wander.ended(end, status, UTF8ToString(words)); });

// Where the game stands between two keys (see TellStep); the map's name byte for byte.
EM_JS(void, PageStep, (int run, const char* map, int mapLength, double row, double column,
                       int facing, int passes, int arrow), {
  Module.wander.step({
    run: run, map: String.fromCharCode.apply(null, HEAPU8.subarray(map, map + mapLength)),
    row: row, column: column, facing: facing, passes: passes, arrow: arrow !== 0,
  });
});
// clang-format on

// The ends the page tells apart: the game's, numbered as SessionEnd, and sources that do not
// build.
constexpr int NotBuiltEnd = 3;

WebPlatform* current = nullptr;
// The game on, and the keys it took so far (those of the last run once it has ended), for the
// page's map events and its recording.
session::GameInstance* currentGame = nullptr;
app::RecordingPlatform* currentRecording = nullptr;
std::string lastRecording;

std::optional<TimeOfDay> FixedClock() {
  int packed = PageFixedClock();
  if (packed < 0) {
    return std::nullopt;
  }
  return TimeOfDay{packed / (128 * 64 * 64), packed / (128 * 64) % 64, packed / 128 % 64,
                   packed % 128};
}

// The build's errors, from the text PageBuildSources gives.
std::vector<std::string> BuildErrors() {
  char* text = PageBuildSources();
  std::vector<std::string> errors;
  for (std::string_view rest = text; !rest.empty();) {
    std::size_t end = rest.find('\n');
    errors.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  std::free(text);
  return errors;
}

// The build's errors on the text screen, as the preview of the tools shows them.
void ShowNotBuilt(WebPlatform& platform, const std::vector<std::string>& errors) {
  std::string text = "The sources do not build:\r\n";
  std::string words;
  for (const std::string& error : errors) {
    text += "\r\n" + error + "\r\n";
    words += (words.empty() ? "" : "; ") + error;
  }
  platform.WriteStandardOutput(text);
  platform.Present();
  PageEnded(NotBuiltEnd, 0, words.c_str());
}

// What the page can know of the game between two keys, for those who have it described: the
// map on the screen, the hero's cell and facing, the keys the run has taken and whether the last
// was an arrow. The page tells a map entered and a step that did not move from two of these.
void TellStep(int run, const world::GameState& state) {
  bool arrow = runtime::TextEquals(state.keyPressed, game::ArrowKeyText(state.heroFacing));
  PageStep(run, state.currentMap.data(), static_cast<int>(state.currentMap.size()), state.heroRow,
           state.heroCol, static_cast<int>(state.heroFacing), state.passes, arrow ? 1 : 0);
}

void PlayOnce() {
  static int runs = 0;
  int run = ++runs;
  app::web::PageTextScreen textScreen;
  WebPlatform platform(FixedClock(), textScreen);
  std::vector<PageFile> files = app::web::ReadPageFiles(app::web::PageList::World);
  // Sources opened by mistake for a world, or on purpose, are built as wander-tools would.
  if (app::web::SourcesRoot(files)) {
    if (std::vector<std::string> errors = BuildErrors(); !errors.empty()) {
      ShowNotBuilt(platform, errors);
      return;
    }
    files = app::web::ReadPageFiles(app::web::PageList::Built);
  }
  PutOnDrive(std::move(files), platform.Drive());
  current = &platform;
  app::RecordingPlatform recorder(platform);
  currentRecording = &recorder;
  session::SessionResult result;
  {
    session::GameInstance instance(recorder);
    currentGame = &instance;
    platform.SetBeforeEachKey([run, &instance] { TellStep(run, instance.State()); });
    result = instance.Run();
    if (result.error) {
      platform.KeepPictureAtEnd();
    }
    instance.LeaveDisplay();
    platform.SetBeforeEachKey(nullptr);
    currentGame = nullptr;
  }
  lastRecording = recorder.Text();
  currentRecording = nullptr;
  current = nullptr;
  std::string words =
      result.error ? std::string(runtime::ErrorMessage(result.error->Number())) : "";
  PageEnded(static_cast<int>(result.end), result.exitStatus, words.c_str());
}

}  // namespace

}  // namespace wander::platform::web

// For the page's screenshot button: the screen as an indexed PNG, valid until the next call;
// length 0 outside the game.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WanderScreenshotPng(int* length) {
  static std::string png;
  png = wander::platform::web::current != nullptr ? wander::platform::web::current->ScreenshotPng()
                                                  : std::string();
  *length = static_cast<int>(png.size());
  return png.data();
}

// For the page's map events: the name of the map the game is on, as the game holds it (bytes,
// length at length), valid until the next call; length 0 outside a game.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WanderMapName(int* length) {
  static std::string name;
  auto* game = wander::platform::web::currentGame;
  name = game != nullptr ? game->State().currentMap : std::string();
  *length = static_cast<int>(name.size());
  return name.data();
}

// For the page's recording button: the keys of the game on (or of the last one), in the text of
// a recording, valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WanderRecordingText() {
  static std::string text;
  auto* recording = wander::platform::web::currentRecording;
  text = recording != nullptr ? recording->Text() : wander::platform::web::lastRecording;
  return text.c_str();
}

int main() {
  for (;;) {
    wander::platform::web::PageWaitForWorld();
    wander::platform::web::PlayOnce();
  }
}
