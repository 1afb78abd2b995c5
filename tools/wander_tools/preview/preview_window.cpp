// The preview window, a screen viewer of the window module: sleeps on the window's events, which
// the folder watch adds to when a file of the world changes.
#include "preview_window.hpp"

#include <algorithm>
#include <iostream>

#include <unistd.h>

#include "folder_watch.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/window/window_module_loader.hpp"
#include "play_test.hpp"
#include "preview_frame.hpp"
#include "sources/world_build.hpp"
#include "world/game.hpp"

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
      fs::path base =
          fs::is_directory("/dev/shm", status) ? fs::path("/dev/shm") : fs::temp_directory_path();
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

std::string Title(const PreviewView& view, const PreviewFrame& frame, bool playing) {
  std::string hour = (view.hour < 10 ? "0" : "") + std::to_string(view.hour) + ":00";
  return "Wander preview: " + std::string(playing ? "play-test from " : "") + view.map + ", " +
         hour + (view.overlay && !playing ? ", overlay" : "") +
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
  Preview(const PreviewSettings& settings, PreviewWorld& world) : world_(world) {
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

  // Shows the preview in viewer until its window is closed or Esc is pressed.
  void Loop(platform::ScreenViewer& viewer);

 private:
  void Compose(platform::ScreenViewer& viewer);
  void StepMap(int by);
  // Handles one event; false when the preview ends.
  bool Handle(platform::ScreenViewer& viewer, const platform::ViewerEvent& event);
  // Handles a key of the play-test; false when the key means nothing there.
  bool Play(platform::ViewerKey key);

  PreviewWorld& world_;
  std::optional<PreviewFrame> buildFailure_;  // the sources as last built, when they failed
  PreviewView view_;
  std::vector<std::string> maps_;
  PreviewFrame frame_;
  std::optional<PlayTest> play_;  // while the play-test runs
};

void Preview::Compose(platform::ScreenViewer& viewer) {
  if (play_) {
    viewer.Show(play_->Frame().screen);
    viewer.SetTitle(Title(view_, play_->Frame(), true));
    std::cout << play_->Status() << std::endl;
    return;
  }
  maps_ = WorldMaps(world_.Location());
  frame_ = buildFailure_ ? *buildFailure_ : ComposeFrame(world_.Location(), view_);
  viewer.Show(frame_.screen);
  viewer.SetTitle(Title(view_, frame_, false));
  std::cout << Status(view_, frame_) << std::endl;
}

bool Preview::Play(platform::ViewerKey key) {
  using Key = platform::ViewerKey;
  switch (key) {
    case Key::Escape:
      play_.reset();  // back to the preview as it was
      return true;
    case Key::Up:
      play_->Step(PlayArrow::Up);
      return true;
    case Key::Down:
      play_->Step(PlayArrow::Down);
      return true;
    case Key::Left:
      play_->Step(PlayArrow::Left);
      return true;
    case Key::Right:
      play_->Step(PlayArrow::Right);
      return true;
    default:
      return false;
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

bool Preview::Handle(platform::ScreenViewer& viewer, const platform::ViewerEvent& event) {
  using Kind = platform::ViewerEvent::Kind;
  using Key = platform::ViewerKey;
  if (event.kind == Kind::Closed) {
    return false;
  }
  if (event.kind == Kind::Changed) {
    // The play-test walked the world as it was.
    play_.reset();
    buildFailure_ = world_.Rebuild();
    Compose(viewer);
    return true;
  }
  if (play_ && event.key != Key::Q && event.key != Key::F11) {
    if (Play(event.key)) {
      Compose(viewer);
    }
    return true;
  }
  switch (event.key) {
    case Key::P:
      // Sources that do not build have no world to walk.
      if (buildFailure_) {
        return true;
      }
      play_.emplace(world_.Location(), view_);
      break;
    case Key::Escape:
    case Key::Q:
      return false;
    case Key::Right:
    case Key::PageDown:
      StepMap(1);
      break;
    case Key::Left:
    case Key::PageUp:
      StepMap(-1);
      break;
    case Key::Up:
      view_.hour = (view_.hour + 1) % 24;
      break;
    case Key::Down:
      view_.hour = (view_.hour + 23) % 24;
      break;
    case Key::O:
    case Key::Tab:
      view_.overlay = !view_.overlay;
      break;
    case Key::F11:
      viewer.ToggleFullscreen();
      break;
  }
  Compose(viewer);
  return true;
}

void Preview::Loop(platform::ScreenViewer& viewer) {
  Compose(viewer);
  while (Handle(viewer, viewer.WaitEvent())) {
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
  // The window first: without one there is nothing to build the sources for.
  auto module = platform::LoadWindowModule();
  if (!module) {
    platform::ReportProblem("wander-tools", "cannot open a window: " + module.error());
    return 1;
  }
  platform::WindowOptions options;
  options.scale = settings.scale;
  auto viewer = (*module)->openViewer("Wander preview", options);
  if (!viewer) {
    platform::ReportProblem("wander-tools", "cannot open a window: " + viewer.error());
    return 1;
  }
  Preview preview(settings, world);
  // The watch stops before the viewer it wakes goes.
  FolderWatch watch(world.Watched(), [&screen = **viewer] { screen.Wake(); });
  if (!watch.Running()) {
    platform::ReportProblem("wander-tools",
                            "warning: " + watch.Problem() + "; press a key to draw the map again");
  }
  preview.Loop(**viewer);
  return 0;
}

}  // namespace wander::tools::preview
