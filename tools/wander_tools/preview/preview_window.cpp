// The preview window on the game's own window backend: sleeps on the window's events, which the
// folder watch adds to when a file of the world changes.
#include "preview_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <iostream>

#include "folder_watch.hpp"
#include "platform/sdl/sdl_video.hpp"
#include "preview_frame.hpp"

namespace wander::tools::preview {

namespace fs = std::filesystem;

namespace {

// The host folder of gd\wander below drive C, its names matched without regard to case.
fs::path GameFolder(const fs::path& driveC) {
  fs::path at = driveC;
  for (const char* part : {"gd", "wander"}) {
    std::error_code status;
    fs::path found;
    for (const auto& entry : fs::directory_iterator(at, status)) {
      std::string name = entry.path().filename().string();
      std::ranges::transform(name, name.begin(),
                             [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (name == part) {
        found = entry.path();
      }
    }
    if (found.empty()) {
      return {};
    }
    at = found;
  }
  return at;
}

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
  Preview(const PreviewSettings& settings, std::uint32_t changedEvent)
      : settings_(settings), changedEvent_(changedEvent), video_(WindowOptionsOf(settings)) {
    view_.hour = settings.hour;
    maps_ = WorldMaps(settings.driveC);
    view_.map = settings.map;
    if (view_.map.empty()) {
      view_.map = maps_.empty() || std::ranges::find(maps_, "grass") != maps_.end()
                      ? "grass"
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

  PreviewSettings settings_;
  std::uint32_t changedEvent_;
  platform::sdl::SdlVideo video_;
  PreviewView view_;
  std::vector<std::string> maps_;
  PreviewFrame frame_;
  std::string lastStatus_;
  std::uint32_t windowId_ = 0;
};

void Preview::Compose() {
  maps_ = WorldMaps(settings_.driveC);
  frame_ = ComposeFrame(settings_.driveC, view_);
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
  fs::path gameFolder = GameFolder(settings.driveC);
  if (gameFolder.empty()) {
    std::cerr << "wander-tools: " << settings.driveC.string()
              << " holds no game folder gd/wander\n";
    return 2;
  }
  // An idle preview waiting for changes should not keep the desktop awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  platform::sdl::PreferDisplayDrivers();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "wander-tools: cannot open a window: "
              << platform::sdl::NoDisplayReason(SDL_GetError()) << "\n";
    SDL_Quit();
    return 1;
  }
  std::uint32_t changed = SDL_RegisterEvents(1);
  int status = 0;
  {
    Preview preview(settings, changed);
    std::string error;
    if (!preview.Open(error)) {
      std::cerr << "wander-tools: cannot open a window: "
                << platform::sdl::NoDisplayReason(error) << "\n";
      status = 1;
    } else {
      FolderWatch watch(gameFolder, [changed] {
        SDL_Event event{};
        event.type = changed;
        SDL_PushEvent(&event);
      });
      if (!watch.Running()) {
        std::cerr << "wander-tools: warning: " << watch.Problem()
                  << "; press a key to draw the map again\n";
      }
      preview.Loop();
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace wander::tools::preview
