// The page's program: waits for a world from the page, plays it, and starts again when it ends.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/recording.hpp"
#include "platform/web/page_world.hpp"
#include "platform/web/web_platform.hpp"
#include "session/game_instance.hpp"

namespace wander::platform::web {

namespace {

// The page keeps the world it was given (the bundled one, a folder, an archive) in
// Module.wander.world; the program copies it into drive C for every run, so that each run starts
// from the world as it was given, tile list and all written anew.

// The bodies are JavaScript, which the formatter would break.
// clang-format off
EM_ASYNC_JS(void, PageWaitForWorld, (), { await Module.wander.waitForWorld(); });

EM_JS(int, PageWorldFileCount, (), { return Module.wander.world.length; });

EM_JS(char*, PageWorldFilePath, (int index),
      { return allocateUTF8(Module.wander.world[index].path); });

EM_JS(int, PageWorldFileSize, (int index), { return Module.wander.world[index].bytes.length; });

EM_JS(void, PageCopyWorldFile, (int index, std::uint8_t* destination),
      { HEAPU8.set(Module.wander.world[index].bytes, destination); });

// Microseconds since the epoch, whole, which a double holds exactly for any date of this era.
EM_JS(double, PageWorldFileTimeUs, (int index), { return Module.wander.world[index].timeUs; });

// The clock fixed by the page's address, packed as in PageLocalTime; -1 for the real clock.
EM_JS(int, PageFixedClock, (), { return Module.wander.fixedClock(); });

EM_JS(void, PageEnded, (int end, int errorNumber), { Module.wander.ended(end, errorNumber); });
// clang-format on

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

std::vector<PageFile> PageWorld() {
  std::vector<PageFile> files;
  int count = PageWorldFileCount();
  for (int index = 0; index < count; ++index) {
    PageFile file;
    char* path = PageWorldFilePath(index);
    file.hostPath = path;
    std::free(path);
    file.bytes.assign(static_cast<std::size_t>(PageWorldFileSize(index)), '\0');
    PageCopyWorldFile(index, reinterpret_cast<std::uint8_t*>(file.bytes.data()));
    file.modifiedNs = static_cast<std::int64_t>(PageWorldFileTimeUs(index)) * 1000;
    files.push_back(std::move(file));
  }
  return files;
}

void PlayOnce() {
  WebPlatform platform(FixedClock());
  PutOnDrive(PageWorld(), platform.Drive());
  current = &platform;
  app::RecordingPlatform recorder(platform);
  currentRecording = &recorder;
  session::SessionResult result;
  {
    session::GameInstance instance(recorder);
    currentGame = &instance;
    result = instance.Run();
    instance.LeaveDisplay();
    currentGame = nullptr;
  }
  lastRecording = recorder.Text();
  currentRecording = nullptr;
  current = nullptr;
  PageEnded(static_cast<int>(result.end), result.exitStatus);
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
