// The CPU a window waiting for a key costs, with and without a game controller attached:
// wander_window_idle [--pad] [SECONDS]. Needs a display (DISPLAY); the pad is the window
// library's virtual one, which it reads as it reads a real one.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/host/game_folder_drive.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/memory/memory_parts.hpp"
#include "platform/sdl/sdl_platform.hpp"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  bool pad = false;
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--pad") {
      pad = true;
    } else {
      seconds = std::atof(argv[i]);
    }
  }
  if (pad) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    if (SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                  SDL_CONTROLLER_BUTTON_MAX, 0) < 0) {
      std::fprintf(stderr, "no virtual pad: %s\n", SDL_GetError());
      return 1;
    }
  }
  std::unique_ptr<wander::platform::DriveFiles> drive = wander::platform::MakeHostDrive(".", {});
  wander::platform::DiscardedOutput output;
  wander::platform::MemoryInput input(true);
  wander::platform::FixedClock clock;
  wander::platform::WindowOptions window;
  window.scale = 1;
  wander::platform::SdlPlatform backend({*drive, output, input, clock}, window);
  wander::platform::VideoMemory memory;
  if (!backend.EnterGraphicsMode(memory)) {
    return 1;
  }
  // The window settles, shows its first picture and finds the pad before the measured wait: a
  // key pressed now ends a first wait, which presents the picture.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  SDL_Event press{};
  press.type = SDL_KEYDOWN;
  press.key.state = SDL_PRESSED;
  press.key.keysym.scancode = SDL_SCANCODE_SPACE;
  SDL_PushEvent(&press);
  if (!backend.WaitForKeystroke() || !backend.TakeKeystroke()) {
    std::fprintf(stderr, "the first key did not arrive\n");
    return 1;
  }
  std::thread closer([seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  auto start = std::chrono::steady_clock::now();
  double cpuBefore = CpuSeconds();
  bool key = backend.WaitForKeystroke();
  double cpu = CpuSeconds() - cpuBefore;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  closer.join();
  std::printf("window waiting for a key %s: %.3f %% of one core over %.1f s%s\n",
              pad ? "with a pad attached" : "without a pad", 100.0 * cpu / wall, wall,
              key ? " (a key came)" : "");
  backend.LeaveGraphicsMode();
  return 0;
}
