// The floor of the window's present: the least a program does to show a key's frame. It opens a
// window of 640 x 480 titled "Wander floor" with a renderer as the game asks for one, and at
// every key it puts a 320 x 200 screen through a 256-colour palette into a texture and draws it
// in one nearest-neighbour copy to the whole window. With WANDER_TRACE_FRAMES=FILE it writes a
// line a key to FILE as the game does: when the key's event was taken, when the work was done
// (at once: there is none) and when the frame had been presented, in microseconds. Esc ends it.
// With --once it is the floor of the window's cold start: it presents its first frame, writes
// "first" and when that frame had been presented to the trace, and ends.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

long long Microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool once = argc > 1 && std::string_view(argv[1]) == "--once";
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window =
      SDL_CreateWindow("Wander floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  SDL_Texture* texture = renderer != nullptr
                             ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, 320, 200)
                             : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 2;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  std::FILE* trace = nullptr;
  if (const char* file = std::getenv("WANDER_TRACE_FRAMES")) {
    trace = std::fopen(file, "w");
  }
  std::vector<std::uint8_t> screen(320 * 200);
  std::uint32_t palette[256];
  for (std::uint32_t n = 0; n < 256; ++n) {
    palette[n] = 0xFF000000u | (n << 16) | ((255 - n) << 8) | (n * 7 % 256);
  }
  int frame = 0;
  auto present = [&] {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < 200; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < 320; ++x) {
          row[x] = palette[screen[static_cast<std::size_t>(y * 320 + x)]];
        }
      }
      SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  };
  present();
  if (trace != nullptr) {
    std::fprintf(trace, "first %lld\n", Microseconds());
    std::fflush(trace);
  }
  if (once) {
    SDL_Quit();
    return 0;
  }
  for (SDL_Event event; SDL_WaitEvent(&event);) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)) {
      break;
    }
    if (event.type != SDL_KEYDOWN) {
      continue;
    }
    long long taken = Microseconds();
    // A frame that differs from the last, as a step of the hero does.
    ++frame;
    for (std::size_t n = 0; n < 256; ++n) {
      screen[static_cast<std::size_t>(frame % 200) * 320 + n] =
          static_cast<std::uint8_t>(frame + n);
    }
    present();
    if (trace != nullptr) {
      std::fprintf(trace, "%lld %lld %lld\n", taken, taken, Microseconds());
      std::fflush(trace);
    }
  }
  SDL_Quit();
  return 0;
}
