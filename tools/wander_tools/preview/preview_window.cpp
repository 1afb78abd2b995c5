// The preview window on the game's own window backend: sleeps on the window's events, which the
// folder watch adds to when a file of the world changes.
#include "preview_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <iostream>

#include <unistd.h>

#include "folder_watch.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/sdl/sdl_video.hpp"
#include "preview_frame.hpp"
#include "world/game.hpp"
#include "world_build.hpp"

namespace wander::tools::preview {

namespace fs = std::filesystem;

namespace {

// A name of a folder, matched without regard to case; empty when there is none.
fs::path Entry(const fs::path& folder, const std::string& lowerName) {
  std::error_code status;
  for (const auto& entry : fs::directory_iterator(folder, status)) {
    std::string name = entry.path().filename().string();
    std::ranges::transform(name, name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == lowerName) {
      return entry.path();
    }
  }
  return {};
}

// The world the preview shows: a game folder as it stands, or world sources built after every
// change into a folder of the preview's own, in memory where the host has /dev/shm.
class PreviewWorld {
 public:
  explicit PreviewWorld(const fs::path& folder) {
    std::error_code status;
    if (fs::is_regular_file(folder / "tiles.manifest", status)) {
      sources_ = folder;
      watched_ = folder;
      fs::path base = fs::is_directory("/dev/shm", status) ? fs::path("/dev/shm")
                                                           : fs::temp_directory_path();
      built_ = base / ("wander-preview-" + std::to_string(getpid()));
      fs::remove_all(built_, status);
      location_ = WorldLocation::GameFolder(built_);
      return;
    }
    fs::path gd = Entry(folder, "gd");
    fs::path game = gd.empty() ? fs::path() : Entry(gd, "wander");
    if (!game.empty()) {
      watched_ = game;
      location_ = WorldLocation(folder);
    } else if (!Entry(folder, "maps").empty()) {
      watched_ = folder;
      location_ = WorldLocation::GameFolder(folder);
    }
  }
  ~PreviewWorld() {
    if (!built_.empty()) {
      std::error_code ignored;
      fs::remove_all(built_, ignored);
    }
  }
  PreviewWorld(const PreviewWorld&) = delete;
  PreviewWorld& operator=(const PreviewWorld&) = delete;

  // The folder whose changes count; empty when the folder is no world.
  const fs::path& Watched() const { return watched_; }
  const WorldLocation& Location() const { return location_; }

  // Builds the sources again, if the world has them; the failure when they do not build.
  std::optional<PreviewFrame> Rebuild() {
    if (sources_.empty()) {
      return std::nullopt;
    }
    BuildRequest request;
    request.sources = sources_;
    request.output = location_;
    BuildReport report = BuildWorld(request);
    if (report.errors.empty()) {
      return std::nullopt;
    }
    return FailureFrame("The sources do not build:", report.errors);
  }

 private:
  fs::path sources_;
  fs::path built_;
  fs::path watched_;
  WorldLocation location_;
};

std::string Title(const PreviewView& view, const PreviewFrame& frame) {
  std::string hour = (view.hour < 10 ? "0" : "") + std::to_string(view.hour) + ":00";
  return "Wander preview: " + view.map + ", " + hour + (view.overlay ? ", overlay" : "") +
         (frame.failed ? " - the game stops here" : "");
}

// What the standard output is told of a frame.
std::string Status(const PreviewView& view, const PreviewFrame& frame) {
  std::string line = view.map + " at " + std::to_string(view.hour) + ":00";
  if (!frame.failed) {
    return line + (view.overlay ? ": shown with the overlay" : ": shown");
  }
  line += ": the game stops here: ";
  for (std::size_t k = 0; k < frame.failure.size(); ++k) {
    line += (k == 0 ? "" : "; ") + frame.failure[k];
  }
  return line;
}

class Preview {
 public:
  Preview(const PreviewSettings& settings, PreviewWorld& world, std::uint32_t changedEvent)
      : world_(world), changedEvent_(changedEvent), video_(WindowOptionsOf(settings)) {
    view_.hour = settings.hour;
    buildFailure_ = world_.Rebuild();
    maps_ = WorldMaps(world_.Location());
    view_.map = settings.map;
    if (view_.map.empty()) {
      view_.map = maps_.empty() || std::ranges::find(maps_, world::StartMap) != maps_.end()
                      ? world::StartMap
                      : maps_.front();
    }
  }

  bool Open(std::string& error) { return video_.Open("Wander preview", error); }
  void Loop();

 private:
  static platform::WindowOptions WindowOptionsOf(const PreviewSettings& settings) {
    platform::WindowOptions options;
    options.scale = settings.scale;
    return options;
  }

  void Compose();
  void StepMap(int by);
  // Handles one event; false when the preview ends.
  bool Handle(const SDL_Event& event);

  PreviewWorld& world_;
  std::optional<PreviewFrame> buildFailure_;  // the sources as last built, when they failed
  std::uint32_t changedEvent_;
  platform::sdl::SdlVideo video_;
  PreviewView view_;
  std::vector<std::string> maps_;
  PreviewFrame frame_;
  std::string lastStatus_;
  std::uint32_t windowId_ = 0;
};

void Preview::Compose() {
  maps_ = WorldMaps(world_.Location());
  frame_ = buildFailure_ ? *buildFailure_ : ComposeFrame(world_.Location(), view_);
  video_.Present(frame_.screen);
  if (SDL_Window* window = SDL_GetWindowFromID(windowId_)) {
    SDL_SetWindowTitle(window, Title(view_, frame_).c_str());
  }
  std::string status = Status(view_, frame_);
  if (status != lastStatus_) {
    std::cout << status << std::endl;
    lastStatus_ = status;
  }
}

void Preview::StepMap(int by) {
  if (maps_.empty()) {
    return;
  }
  auto at = std::ranges::find(maps_, view_.map);
  int index = at == maps_.end() ? 0 : static_cast<int>(at - maps_.begin()) + by;
  int count = static_cast<int>(maps_.size());
  view_.map = maps_[static_cast<std::size_t>(((index % count) + count) % count)];
}

bool Preview::Handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    return false;
  }
  if (event.type == changedEvent_) {
    buildFailure_ = world_.Rebuild();
    Compose();
    return true;
  }
  if (event.type == SDL_WINDOWEVENT) {
    if (windowId_ != event.window.windowID) {
      windowId_ = event.window.windowID;
      Compose();
    } else {
      video_.Present(frame_.screen);
    }
    return true;
  }
  if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
    video_.ForgetTextures();
    video_.Present(frame_.screen);
    return true;
  }
  if (event.type != SDL_KEYDOWN) {
    return true;
  }
  switch (event.key.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_q:
      return false;
    case SDLK_RIGHT:
    case SDLK_PAGEDOWN:
      StepMap(1);
      break;
    case SDLK_LEFT:
    case SDLK_PAGEUP:
      StepMap(-1);
      break;
    case SDLK_UP:
      view_.hour = (view_.hour + 1) % 24;
      break;
    case SDLK_DOWN:
      view_.hour = (view_.hour + 23) % 24;
      break;
    case SDLK_o:
    case SDLK_TAB:
      view_.overlay = !view_.overlay;
      break;
    case SDLK_F11:
      video_.ToggleFullscreen();
      break;
    default:
      return true;
  }
  Compose();
  return true;
}

void Preview::Loop() {
  Compose();
  for (;;) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) {
      return;
    }
    if (!Handle(event)) {
      return;
    }
  }
}

}  // namespace

int RunPreview(const PreviewSettings& settings) {
  PreviewWorld world(settings.folder);
  if (world.Watched().empty()) {
    platform::ReportProblem("wander-tools",
                            settings.folder.string() +
                                " is no world: neither world sources (tiles.manifest), nor a "
                                "drive C (gd/wander) nor a game folder (maps/)");
    return 2;
  }
  // An idle preview waiting for changes should not keep the desktop awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  platform::sdl::PreferDisplayDrivers();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    platform::ReportProblem(
        "wander-tools", "cannot open a window: " + platform::sdl::NoDisplayReason(SDL_GetError()));
    SDL_Quit();
    return 1;
  }
  std::uint32_t changed = SDL_RegisterEvents(1);
  int status = 0;
  {
    Preview preview(settings, world, changed);
    std::string error;
    if (!preview.Open(error)) {
      platform::ReportProblem("wander-tools",
                              "cannot open a window: " + platform::sdl::NoDisplayReason(error));
      status = 1;
    } else {
      FolderWatch watch(world.Watched(), [changed] {
        SDL_Event event{};
        event.type = changed;
        SDL_PushEvent(&event);
      });
      if (!watch.Running()) {
        platform::ReportProblem(
            "wander-tools", "warning: " + watch.Problem() + "; press a key to draw the map again");
      }
      preview.Loop();
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace wander::tools::preview
