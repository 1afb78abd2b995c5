// The window's picture: the frame buffer through the DAC into a texture, scaled crisply.
#include "platform/sdl/sdl_video.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/png/png_image.hpp"
#include "platform/sdl/sdl_x11.hpp"

namespace wander::platform::sdl {

namespace {

// The picture's shape on screen: 320 x 240 is the 4:3 of the monitors the mode was made for,
// whose pixels were 1.2 times as tall as wide.
int ShapeHeight(bool squarePixels) {
  return squarePixels ? ScreenHeight : 240;
}

// The smallest whole factor that enlarges from to at least to.
int CeilingFactor(int to, int from) {
  return std::max(1, (to + from - 1) / from);
}

constexpr double DesktopShare = 0.8;

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

PictureLayout LayoutPicture(int outputWidth, int outputHeight, bool squarePixels) {
  const int shapeWidth = ScreenWidth;
  const int shapeHeight = ShapeHeight(squarePixels);
  PictureLayout layout;
  int multiple = std::min(outputWidth / shapeWidth, outputHeight / shapeHeight);
  if (multiple >= 1) {
    layout.width = shapeWidth * multiple;
    layout.height = shapeHeight * multiple;
  } else if (outputWidth * shapeHeight <= outputHeight * shapeWidth) {
    layout.width = outputWidth;
    layout.height = std::max(1, outputWidth * shapeHeight / shapeWidth);
  } else {
    layout.width = std::max(1, outputHeight * shapeWidth / shapeHeight);
    layout.height = outputHeight;
  }
  layout.x = (outputWidth - layout.width) / 2;
  layout.y = (outputHeight - layout.height) / 2;
  layout.prescaleX = CeilingFactor(layout.width, ScreenWidth);
  layout.prescaleY = CeilingFactor(layout.height, ScreenHeight);
  return layout;
}

int LargestFittingScale(int desktopWidth, int desktopHeight, bool squarePixels) {
  return std::max(1,
                  std::min(desktopWidth / ScreenWidth, desktopHeight / ShapeHeight(squarePixels)));
}

int StartingScale(int scale, int desktopWidth, int desktopHeight, bool squarePixels) {
  if (scale >= 1) {
    return std::min(scale, LargestFittingScale(desktopWidth, desktopHeight, squarePixels));
  }
  auto roomWidth = static_cast<int>(desktopWidth * DesktopShare);
  auto roomHeight = static_cast<int>(desktopHeight * DesktopShare);
  int multiple = std::min(roomWidth / ScreenWidth, roomHeight / ShapeHeight(squarePixels));
  return std::max(1, multiple);
}

void PreferDisplayDrivers() {
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr) {
    return;
  }
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy") {
      continue;
    }
    // Without either variable the Wayland client library cannot connect, and only complains.
    if (name == "wayland" && !IsSet("WAYLAND_DISPLAY") && !IsSet("XDG_RUNTIME_DIR")) {
      continue;
    }
    drivers += drivers.empty() ? name : "," + name;
  }
  if (!drivers.empty()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
}

std::string NoDisplayReason(std::string libraryReason) {
  for (char& c : libraryReason) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  if (libraryReason.empty()) {
    libraryReason = "no display";
  }
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    libraryReason += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
  return libraryReason;
}

Result<void> SdlVideo::Open(const char* title) {
  if (IsOpen()) {
    return {};
  }
  SDL_Rect desktop{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      desktop.w = mode.w;
      desktop.h = mode.h;
    }
  }
  int scale = StartingScale(options_.scale, desktop.w, desktop.h, options_.squarePixels);
  if (scale < options_.scale) {
    std::fprintf(stderr,
                 "wander: --scale %d does not fit the desktop of %d x %d pixels; the window takes "
                 "%d, the largest that fits\n",
                 options_.scale, desktop.w, desktop.h, scale);
  }
  int width = ScreenWidth * scale;
  int height = ShapeHeight(options_.squarePixels) * scale;
  // Centred on the part of the desktop that panels leave free.
  int x = desktop.x + std::max(0, (desktop.w - width) / 2);
  int y = desktop.y + std::max(0, (desktop.h - height) / 2);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(title, x, y, width, height, flags);
  if (window_ == nullptr) {
    return Problem{SDL_GetError()};
  }
  fullscreen_ = false;
  SDL_SetWindowMinimumSize(window_, ScreenWidth / 2, ScreenHeight / 2);
  // Presenting in step with the display's refresh avoids tearing; a renderer that cannot is
  // taken as it is, since the picture is only presented when it changed.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  SDL_RendererInfo info{};
  if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0) {
    maxTextureWidth_ = info.max_texture_width;
    maxTextureHeight_ = info.max_texture_height;
  }
  // The picture's texture for the window as it opens, so that a renderer that cannot make one
  // is refused here.
  std::optional<PictureLayout> layout = renderer_ != nullptr ? CurrentLayout() : std::nullopt;
  if (renderer_ == nullptr || (layout && !FitPictureTexture(*layout))) {
    std::string reason = SDL_GetError();
    Close();
    return Problem{reason};
  }
  SDL_ShowCursor(SDL_ENABLE);
  if (options_.fullscreen) {
    ToggleFullscreen();
  }
  // Keystrokes are made from the physical keys; an input method composing text would only
  // stand between the keys and the game.
  SDL_StopTextInput();
  return {};
}

void SdlVideo::SetTitle(const char* title) {
  if (window_ != nullptr) {
    SDL_SetWindowTitle(window_, title);
  }
}

void SdlVideo::Close() {
  ForgetTextures();
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

void SdlVideo::ForgetTextures() {
  if (picture_ != nullptr) {
    SDL_DestroyTexture(picture_);
    picture_ = nullptr;
  }
  factorX_ = 0;
  factorY_ = 0;
}

// The prescaled picture is made again only when the window's size calls for other factors. When
// the enlargement is the picture's very size, nothing is left to filter, and the renderer enlarges
// the screen itself, sampling the nearest pixel.
bool SdlVideo::FitPictureTexture(const PictureLayout& layout) {
  int factorX = layout.prescaleX;
  int factorY = layout.prescaleY;
  const bool exact =
      layout.width == ScreenWidth * factorX && layout.height == ScreenHeight * factorY;
  if (exact) {
    factorX = 1;
    factorY = 1;
  }
  if (maxTextureWidth_ > 0) {
    factorX = std::clamp(factorX, 1, std::max(1, maxTextureWidth_ / ScreenWidth));
  }
  if (maxTextureHeight_ > 0) {
    factorY = std::clamp(factorY, 1, std::max(1, maxTextureHeight_ / ScreenHeight));
  }
  if (picture_ != nullptr && factorX == factorX_ && factorY == factorY_ && exact == exact_) {
    return true;
  }
  ForgetTextures();
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               ScreenWidth * factorX, ScreenHeight * factorY);
  if (picture_ == nullptr) {
    return false;
  }
  SDL_SetTextureScaleMode(picture_, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  exact_ = exact;
  factorX_ = factorX;
  factorY_ = factorY;
  return true;
}

bool SdlVideo::UploadPicture(const VideoMemory& memory, const PictureLayout& layout) {
  if (renderer_ == nullptr || !FitPictureTexture(layout)) {
    return false;
  }
  std::uint32_t colours[256];
  for (std::size_t n = 0; n < 256; ++n) {
    std::uint32_t red = DacTo8Bit(memory.dacRegisters[n * 3]);
    std::uint32_t green = DacTo8Bit(memory.dacRegisters[n * 3 + 1]);
    std::uint32_t blue = DacTo8Bit(memory.dacRegisters[n * 3 + 2]);
    colours[n] = 0xFF000000u | (red << 16) | (green << 8) | blue;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) {
    return false;
  }
  // Each pixel factorX_ times along its row, and each row factorY_ times: the same picture as
  // a nearest-neighbour enlargement, made here so that the renderer draws only once.
  const std::size_t rowBytes = sizeof(std::uint32_t) * ScreenWidth * factorX_;
  for (int y = 0; y < ScreenHeight; ++y) {
    auto* first =
        static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * factorY_ * pitch;
    auto* row = reinterpret_cast<std::uint32_t*>(first);
    const std::uint8_t* source = memory.frameBuffer.data() + y * ScreenWidth;
    for (int x = 0; x < ScreenWidth; ++x) {
      row = std::fill_n(row, factorX_, colours[source[x]]);
    }
    for (int copy = 1; copy < factorY_; ++copy) {
      std::memcpy(first + static_cast<std::ptrdiff_t>(copy) * pitch, first, rowBytes);
    }
  }
  SDL_UnlockTexture(picture_);
  return true;
}

std::optional<PictureLayout> SdlVideo::CurrentLayout() {
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0 || outputWidth < 1 ||
      outputHeight < 1) {
    return std::nullopt;  // A minimised window has nothing to draw on.
  }
  return LayoutPicture(outputWidth, outputHeight, options_.squarePixels);
}

void SdlVideo::Present(const VideoMemory& memory) {
  if (renderer_ == nullptr) {
    return;
  }
  auto layout = CurrentLayout();
  if (!layout || !UploadPicture(memory, *layout)) {
    return;
  }
  SDL_Rect target{layout->x, layout->y, layout->width, layout->height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, picture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

std::vector<std::uint8_t> SdlVideo::ReadShownPicture(const VideoMemory& memory, int& width,
                                                     int& height) {
  std::vector<std::uint8_t> rgb;
  if (renderer_ == nullptr || SDL_RenderTargetSupported(renderer_) == SDL_FALSE) {
    return rgb;
  }
  auto layout = CurrentLayout();
  if (!layout || !UploadPicture(memory, *layout)) {
    return rgb;
  }
  SDL_Texture* shot = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, layout->width, layout->height);
  if (shot == nullptr) {
    return rgb;
  }
  width = layout->width;
  height = layout->height;
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  SDL_SetRenderTarget(renderer_, shot);
  SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) != 0) {
    rgb.clear();
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_DestroyTexture(shot);
  return rgb;
}

bool SdlVideo::ToggleFullscreen() {
  if (window_ == nullptr) {
    return false;
  }
  if (!fullscreen_) {
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    coveredByHand_ = !WindowManagerRunning(window_);
    if (coveredByHand_) {
      // Without a window manager a request for full screen goes unanswered, and the window
      // library would draw for a size the window never gets: the window covers the screen
      // itself, without a border.
      SDL_Rect bounds{0, 0, windowedWidth_, windowedHeight_};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    } else {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    fullscreen_ = true;
    SDL_ShowCursor(SDL_DISABLE);
    return true;
  }
  if (coveredByHand_) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
  }
  // The size is set again even when the window manager restores it, so that the library's
  // idea of it is the window's own after a request that was never answered.
  SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
  fullscreen_ = false;
  SDL_ShowCursor(SDL_ENABLE);
  return false;
}

}  // namespace wander::platform::sdl
