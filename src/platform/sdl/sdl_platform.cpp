// The window backend: the window's events turned into keystrokes, presents and host actions.
#include "platform/sdl/sdl_platform.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <system_error>

#include "platform/memory/memory_parts.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "platform/sdl/sdl_pad.hpp"
#include "platform/sdl/sdl_screenshot.hpp"
#include "platform/sdl/sdl_video.hpp"
#include "platform/sdl/terminal_key.hpp"
#include "platform/sdl/x11_faults.hpp"

namespace wander::platform {

namespace {

std::filesystem::path CurrentFolder() {
  std::error_code status;
  std::filesystem::path folder = std::filesystem::current_path(status);
  return status ? std::filesystem::path(".") : folder;
}

// The host's reason on one line, with what to do about it.
void ReportNoWindow(const std::string& libraryReason) {
  std::string reason = sdl::NoDisplayReason(libraryReason);
  std::fprintf(stderr,
               "wander: cannot open a window: %s; run with --headless to play without one\n",
               reason.c_str());
}

}  // namespace

struct SdlPlatform::State {
  State(WindowParts windowParts, WindowOptions windowOptions)
      : parts(windowParts),
        script(std::move(windowParts.scriptedKeys), std::move(windowParts.scriptedKeyTimesMs)),
        options(std::move(windowOptions)),
        video(options),
        pads(options.padEscButton) {
    if (options.screenshotFolder.empty()) {
      options.screenshotFolder = CurrentFolder();
    }
    for (const KeyBinding& binding : options.bindings) {
      bindings[binding.usbKey] = binding;
    }
    // For measuring the latency of keys: off unless asked for.
    if (const char* traceFile = std::getenv("WANDER_TRACE_FRAMES")) {
      trace = std::fopen(traceFile, "w");
    }
  }

  // Handles one event of the window; returns the keystroke it gives the game, if any. Host
  // keys act here and give none.
  std::optional<Keystroke> Handle(const SDL_Event& event);
  // Handles every event already waiting, and the pads' repeats, queueing their keystrokes;
  // never waits.
  void DrainEvents();
  // Waits for the next event, or until the pads need a look or the next scripted key is due;
  // false when the queue failed.
  bool WaitForEvent(SDL_Event& event, bool& gotEvent);
  // Milliseconds until the next scripted key is due (0: now); nullopt when none is left. A
  // timed script starts at the game's first wait for a key and is played at the replay speed.
  std::optional<std::uint32_t> ScriptDueInMs();
  // The next keystroke of the script or of the player, if one is there now: a key of the
  // player's own during a timed script ends the script, and the player's keys go on.
  std::optional<Keystroke> NextKey();
  // Whether NextKey has a keystroke now.
  bool KeyReady();
  // Whether keys of an untimed script are left, which come before the player's.
  bool ScriptFirst() const { return script.AnyLeft() && !script.Timed(); }
  // Draws the screen unless the window already shows exactly this memory.
  void PresentIfChanged();
  void PresentNow();
  void TakeScreenshot();
  // With WANDER_TRACE_FRAMES=FILE, writes a line per key to FILE, in microseconds of a steady
  // clock: when the key's event was taken, when the game asked to wait again, and when the
  // frame showing the key's effect had been presented. Before them, "first" and when the first
  // frame had been presented.
  void TraceFrame(std::int64_t waitUs);

  WindowParts parts;
  ScriptedKeys script;
  WindowOptions options;
  sdl::SdlVideo video;
  sdl::Gamepads pads;
  std::map<int, KeyBinding> bindings;  // by the window library's key number
  const VideoMemory* memory = nullptr;
  std::deque<Keystroke> keys;
  bool sdlStarted = false;
  bool quitRequested = false;  // the window was closed, or the terminal interrupted
  bool repaintNeeded = false;  // the window lost its picture (exposed, resized, device reset)
  bool shownValid = false;
  VideoMemory shown;  // what the window shows, for telling whether a present is needed
  std::FILE* trace = nullptr;
  std::int64_t keyTakenUs = 0;  // the first key not yet traced, if any
  bool firstFrameTraced = false;
  std::optional<std::uint32_t> scriptStartTicks;  // when a timed script started
  // The notices shown over the picture, each until the tick it goes; the hint to press a key
  // stays until the first key.
  std::deque<std::pair<std::string, std::uint32_t>> notices;
  bool firstKeyTaken = false;

  // Shows text over the picture for a while.
  void Notify(std::string text);
  // The lines to draw over the picture now; drops the notices whose time is over.
  std::vector<std::string> NoticeLines();
  // Milliseconds until the next notice goes; nullopt while none will.
  std::optional<std::uint32_t> NoticeDueInMs() const;
};

namespace {

constexpr std::uint32_t NoticeMs = 2000;
constexpr const char* FirstKeyHint = "Press an arrow key";

}  // namespace

void SdlPlatform::State::Notify(std::string text) {
  if (!options.notices || !options.drawNotices) {
    return;
  }
  notices.emplace_back(std::move(text), SDL_GetTicks() + NoticeMs);
  if (notices.size() > 2) {
    notices.pop_front();
  }
  repaintNeeded = true;
}

std::vector<std::string> SdlPlatform::State::NoticeLines() {
  std::vector<std::string> lines;
  if (!options.notices || !options.drawNotices) {
    return lines;
  }
  std::uint32_t now = SDL_GetTicks();
  while (!notices.empty() && static_cast<std::int32_t>(notices.front().second - now) <= 0) {
    notices.pop_front();
  }
  if (!firstKeyTaken) {
    lines.emplace_back(FirstKeyHint);
  }
  for (const auto& notice : notices) {
    lines.push_back(notice.first);
  }
  return lines;
}

std::optional<std::uint32_t> SdlPlatform::State::NoticeDueInMs() const {
  if (notices.empty()) {
    return std::nullopt;
  }
  auto left = static_cast<std::int32_t>(notices.front().second - SDL_GetTicks());
  return static_cast<std::uint32_t>(std::max(1, left));
}

namespace {

std::int64_t TraceMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void SdlPlatform::State::TraceFrame(std::int64_t waitUs) {
  // A key taken after the wait began has its pass still to come.
  if (trace == nullptr || keyTakenUs == 0 || keyTakenUs > waitUs) {
    return;
  }
  std::fprintf(trace, "%lld %lld %lld\n", static_cast<long long>(keyTakenUs),
               static_cast<long long>(waitUs), static_cast<long long>(TraceMicroseconds()));
  std::fflush(trace);
  keyTakenUs = 0;
}

std::optional<Keystroke> SdlPlatform::State::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested = true;
      return std::nullopt;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        quitRequested = true;
      } else {
        repaintNeeded = true;
      }
      return std::nullopt;
    case SDL_RENDER_DEVICE_RESET:
      video.ForgetTextures();
      repaintNeeded = true;
      return std::nullopt;
    case SDL_RENDER_TARGETS_RESET:
      repaintNeeded = true;
      return std::nullopt;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      return pads.Handle(event, SDL_GetTicks());
    case SDL_KEYDOWN:
      break;
    default:
      return std::nullopt;
  }
  int scancode = event.key.keysym.scancode;
  sdl::KeyModifiers modifiers = sdl::ModifiersFromSdl(event.key.keysym.mod);
  sdl::ReservedKey hostKey = sdl::ReservedKeyOf(scancode, modifiers);
  if (hostKey == sdl::ReservedKey::None && options.screenshotKey != 0 &&
      scancode == options.screenshotKey) {
    hostKey = sdl::ReservedKey::Screenshot;
  }
  if (hostKey == sdl::ReservedKey::None) {
    std::optional<Keystroke> keystroke;
    auto bound = bindings.find(scancode);
    if (bound != bindings.end() && !bound->second.unbound) {
      keystroke = bound->second.keystroke;
    } else {
      keystroke = sdl::TranslateKey(scancode, modifiers);
    }
    if (keystroke && trace != nullptr && keyTakenUs == 0) {
      keyTakenUs = TraceMicroseconds();
    }
    return keystroke;
  }
  // Holding a host key down must not toggle or photograph again with every repeat.
  if (event.key.repeat != 0) {
    return std::nullopt;
  }
  if (hostKey == sdl::ReservedKey::ToggleFullscreen) {
    bool fullscreen = video.ToggleFullscreen();
    repaintNeeded = true;
    Notify(fullscreen ? "Full screen: Alt+Enter for a window" : "In a window");
    if (options.fullscreenChanged) {
      if (std::string notice = options.fullscreenChanged(fullscreen); !notice.empty()) {
        Notify(std::move(notice));
      }
    }
  } else {
    TakeScreenshot();
  }
  return std::nullopt;
}

void SdlPlatform::State::DrainEvents() {
  if (!video.IsOpen()) {
    return;
  }
  pads.Update();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (auto keystroke = Handle(event)) {
      keys.push_back(*keystroke);
    }
  }
  if (auto repeat = pads.TakeRepeat(SDL_GetTicks())) {
    keys.push_back(*repeat);
  }
}

std::optional<std::uint32_t> SdlPlatform::State::ScriptDueInMs() {
  if (!script.Timed() || options.replaySpeed <= 0) {
    return script.AnyLeft() ? std::optional<std::uint32_t>(0) : std::nullopt;
  }
  std::uint32_t now = SDL_GetTicks();
  if (!scriptStartTicks) {
    scriptStartTicks = now;
  }
  double elapsedMs = static_cast<double>(now - *scriptStartTicks) * options.replaySpeed;
  auto due = script.MsUntilNext(static_cast<std::uint64_t>(elapsedMs));
  if (!due || *due == 0) {
    return due;
  }
  // Real milliseconds, at least one, so that a wait for it never spins.
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(*due / options.replaySpeed));
}

std::optional<Keystroke> SdlPlatform::State::NextKey() {
  if (script.AnyLeft() && script.Timed() && !keys.empty()) {
    script.DiscardRest();
  }
  std::optional<Keystroke> keystroke;
  if (auto due = ScriptDueInMs(); due && *due == 0) {
    keystroke = script.Take();
  } else if (!ScriptFirst() && !keys.empty()) {
    keystroke = keys.front();
    keys.pop_front();
  }
  if (keystroke && !firstKeyTaken) {
    firstKeyTaken = true;  // the hint to press a key has done its work
    repaintNeeded = true;
  }
  return keystroke;
}

bool SdlPlatform::State::KeyReady() {
  auto due = ScriptDueInMs();
  return (due && *due == 0) || (!ScriptFirst() && !keys.empty());
}

bool SdlPlatform::State::WaitForEvent(SDL_Event& event, bool& gotEvent) {
  int timeoutMs = pads.WaitTimeoutMs(SDL_GetTicks());
  for (auto due : {ScriptDueInMs(), NoticeDueInMs()}) {
    if (due && *due > 0) {
      int dueMs = static_cast<int>(std::min<std::uint32_t>(*due, 1u << 30));
      timeoutMs = timeoutMs < 0 ? dueMs : std::min(timeoutMs, dueMs);
    }
  }
  if (timeoutMs < 0) {
    gotEvent = SDL_WaitEvent(&event) != 0;
    return gotEvent;
  }
  // A timeout and a failed queue look alike here; the loop around looks again either way.
  gotEvent = SDL_WaitEventTimeout(&event, timeoutMs) != 0;
  return true;
}

void SdlPlatform::State::PresentIfChanged() {
  if (!video.IsOpen() || memory == nullptr) {
    return;
  }
  if (shownValid && !repaintNeeded && shown.frameBuffer == memory->frameBuffer &&
      shown.dacRegisters == memory->dacRegisters) {
    return;
  }
  PresentNow();
}

void SdlPlatform::State::PresentNow() {
  if (!video.IsOpen() || memory == nullptr) {
    return;
  }
  shown = *memory;
  shownValid = true;
  repaintNeeded = false;
  std::vector<std::string> lines = NoticeLines();
  if (lines.empty()) {
    video.Present(*memory);
  } else {
    VideoMemory picture = *memory;
    options.drawNotices(picture, lines);
    video.Present(picture);
  }
  if (trace != nullptr && !firstFrameTraced) {
    std::fprintf(trace, "first %lld\n", static_cast<long long>(TraceMicroseconds()));
    std::fflush(trace);
    firstFrameTraced = true;
  }
}

// Standard output belongs to the game's console, so the path goes to standard error.
void SdlPlatform::State::TakeScreenshot() {
  if (memory == nullptr) {
    return;
  }
  std::error_code status;
  std::filesystem::create_directories(options.screenshotFolder, status);
  auto file = sdl::WriteScreenshot(*memory, options.screenshotFolder, sdl::ScreenshotStamp());
  if (!file) {
    std::fprintf(stderr, "wander: no screenshot: %s\n", file.error().c_str());
    Notify("No screenshot: the terminal says why");
    return;
  }
  std::fprintf(stderr, "wander: screenshot %s\n", file->c_str());
  Notify("Saved " + file->filename().string());
  if (!options.screenshotAsShown) {
    return;
  }
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb = video.ReadShownPicture(*memory, width, height);
  repaintNeeded = true;
  if (rgb.empty()) {
    std::fprintf(stderr, "wander: no picture as shown: the window cannot be read back\n");
    return;
  }
  auto shownFile = sdl::WriteShownScreenshot(width, height, rgb, *file);
  if (!shownFile) {
    std::fprintf(stderr, "wander: no picture as shown: %s\n", shownFile.error().c_str());
    return;
  }
  std::fprintf(stderr, "wander: screenshot %s\n", shownFile->c_str());
}

SdlPlatform::SdlPlatform(WindowParts parts, WindowOptions window)
    : state_(std::make_unique<State>(std::move(parts), std::move(window))) {
}

SdlPlatform::~SdlPlatform() {
  if (state_->trace != nullptr) {
    std::fclose(state_->trace);
  }
  state_->video.Close();
  if (state_->sdlStarted && !sdl::X11WindowDestroyed()) {
    SDL_Quit();
  }
}

std::optional<Keystroke> SdlPlatform::TakeKeystroke() {
  state_->DrainEvents();
  return state_->NextKey();
}

bool SdlPlatform::WaitForKeystroke() {
  State& state = *state_;
  std::int64_t waitUs = state.trace != nullptr ? TraceMicroseconds() : 0;
  state.DrainEvents();
  state.PresentIfChanged();
  state.TraceFrame(waitUs);
  if (state.KeyReady()) {
    return true;
  }
  if (state.quitRequested || !state.video.IsOpen()) {
    return false;
  }
  for (;;) {
    SDL_Event event;
    bool gotEvent = false;
    if (!state.WaitForEvent(event, gotEvent)) {
      return false;  // The event queue itself failed: no key can come any more.
    }
    if (gotEvent) {
      if (auto keystroke = state.Handle(event)) {
        state.keys.push_back(*keystroke);
      }
    }
    state.DrainEvents();
    if (state.KeyReady()) {
      return true;
    }
    if (state.quitRequested) {
      return false;
    }
    if (state.repaintNeeded) {
      state.PresentNow();
    }
  }
}

void SdlPlatform::WaitForAnyKey() {
  State& state = *state_;
  state.script.DiscardRest();
  if (!state.video.IsOpen()) {
    // Before the window opened, the prompt is the terminal's, where it can be seen.
    state.keys.clear();
    if (state.parts.outputIsConsole) {
      sdl::WaitForTerminalKey();
    }
    return;
  }
  state.DrainEvents();
  state.keys.clear();
  state.PresentNow();
  while (!state.quitRequested) {
    SDL_Event event;
    bool gotEvent = false;
    if (!state.WaitForEvent(event, gotEvent)) {
      return;
    }
    state.pads.Update();
    if (!gotEvent) {
      continue;
    }
    // A key held since before the prompt repeats; only a new press answers it.
    bool freshPress = (event.type == SDL_KEYDOWN && event.key.repeat == 0) ||
                      event.type == SDL_CONTROLLERBUTTONDOWN;
    if (state.Handle(event) && freshPress) {
      return;
    }
    if (state.repaintNeeded) {
      state.PresentNow();
    }
  }
}

Result<void> SdlPlatform::ConnectDisplay() {
  // An idle game waiting for a key should not keep the desktop awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  sdl::PreferDisplayDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::string reason = SDL_GetError();
    SDL_Quit();
    return Problem{reason};
  }
  state_->sdlStarted = true;
  return {};
}

bool SdlPlatform::EnterGraphicsMode(const VideoMemory& memory) {
  State& state = *state_;
  state.memory = &memory;
  if (state.video.IsOpen()) {
    return true;
  }
  if (!state.sdlStarted) {
    if (auto display = ConnectDisplay(); !display) {
      ReportNoWindow(display.error());
      return false;
    }
  }
  if (auto opened = state.video.Open(state.options.title.c_str()); !opened) {
    ReportNoWindow(opened.error());
    SDL_Quit();
    state.sdlStarted = false;
    return false;
  }
  state.pads.Start();
  // A window destroyed from outside then ends the game as its close button does.
  sdl::CatchX11Faults(state.options.displayLost);
  state.quitRequested = false;
  state.shownValid = false;
  state.repaintNeeded = true;
  return true;
}

void SdlPlatform::LeaveGraphicsMode() {
  State& state = *state_;
  state.pads.Stop();
  state.video.Close();
  state.memory = nullptr;
  state.keys.clear();
  state.shownValid = false;
}

bool SdlPlatform::DisplayShowsConsole() {
  return state_->video.IsOpen();
}

bool SdlPlatform::StandardInputIsConsole() {
  return state_->parts.standardInput.IsConsole();
}

// The window is the console of a game in a window: the report is drawn there and its prompt
// waits for a key there, whatever standard output is (a file of the desktop session, say).
bool SdlPlatform::StandardOutputIsConsole() {
  return true;
}

std::optional<std::uint8_t> SdlPlatform::ReadStandardInput() {
  return state_->parts.standardInput.Read();
}

void SdlPlatform::WriteStandardOutput(std::string_view bytes) {
  state_->parts.output.Write(bytes);
}

TimeOfDay SdlPlatform::LocalTime() {
  return state_->parts.clock.Now();
}

DriveFiles& SdlPlatform::DriveC() {
  return state_->parts.drive;
}

}  // namespace wander::platform
