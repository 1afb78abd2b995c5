// The window and its picture: the 320 x 200 screen scaled crisply into the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"
#include "platform/window/window_options.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace wander::platform::sdl {

// Where the picture goes in a window's drawable area, and how it gets there: the 320 x 200
// screen is first enlarged by whole factors (prescaleX, prescaleY) with nearest-neighbour
// sampling as its colours are put into the texture, then that picture is fitted to width x height
// with linear filtering in the one copy the renderer draws. All in pixels.
struct PictureLayout {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int prescaleX = 1;
  int prescaleY = 1;
};

// The layout for a drawable area of outputWidth x outputHeight pixels (each at least 1): the
// largest whole multiple of 320 x 240 (320 x 200 with square pixels) that fits, centred, or a
// smaller fit of the same shape when not even one fits. The prescale factors are the smallest
// whole numbers whose enlargement is at least the picture's size.
PictureLayout LayoutPicture(int outputWidth, int outputHeight, bool squarePixels);

// The largest whole multiple of 320 x 240 (or 320 x 200) within a desktop of desktopWidth x
// desktopHeight, at least 1.
int LargestFittingScale(int desktopWidth, int desktopHeight, bool squarePixels);

// The starting window size factor: the given scale when it is 1 or more, reduced to the largest
// that fits the desktop, else the largest whole multiple of 320 x 240 (or 320 x 200) within 80%
// of a desktop of desktopWidth x desktopHeight; at least 1.
int StartingScale(int scale, int desktopWidth, int desktopHeight, bool squarePixels);

// Unless a video driver is named in the environment, lets the window library choose only among
// the drivers that show a window on a display: on a host without one it would otherwise fall
// back on a driver that draws nowhere, and the game would wait for keys that cannot come. Call
// before the video subsystem is initialised.
void PreferDisplayDrivers();

// The reason to give for a window that cannot be opened, from the window library's own.
std::string NoDisplayReason(std::string libraryReason);

// The window, its renderer and the textures the picture goes through.
class SdlVideo {
 public:
  explicit SdlVideo(const WindowOptions& options) : options_(options) {}
  ~SdlVideo() { Close(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  // Opens the window titled title; the video subsystem must be initialised. On failure
  // the problem is the host's reason, and nothing stays open.
  Result<void> Open(const char* title);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  // Gives the open window a new title.
  void SetTitle(const char* title);

  // Draws memory into the window: every pixel through the 256 DAC registers, then scaled.
  void Present(const VideoMemory& memory);
  // Switches between a window and desktop full screen; returns the new state.
  bool ToggleFullscreen();
  bool IsFullscreen() const { return fullscreen_; }
  // The picture as the window shows it, at its size in the window, in 8-bit RGB rows; empty
  // when the renderer cannot read it back.
  std::vector<std::uint8_t> ReadShownPicture(const VideoMemory& memory, int& width, int& height);
  // Drops the textures after the renderer lost them; the next Present makes new ones.
  void ForgetTextures();

 private:
  // Puts memory's colours into the picture texture, enlarged by the layout's prescale factors;
  // false when the renderer cannot.
  bool UploadPicture(const VideoMemory& memory, const PictureLayout& layout);
  // The layout for the window's drawable size; nullopt while it has none.
  std::optional<PictureLayout> CurrentLayout();
  bool FitPictureTexture(const PictureLayout& layout);

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // The prescaled picture: 320 x 200 times the factors, streaming, sampled linearly; or, when
  // the layout is a whole multiple of the screen (exact_), the screen itself, sampled nearest.
  SDL_Texture* picture_ = nullptr;
  int factorX_ = 0;
  int factorY_ = 0;
  bool exact_ = false;
  int maxTextureWidth_ = 0;  // 0: no limit known
  int maxTextureHeight_ = 0;
  bool fullscreen_ = false;
  bool coveredByHand_ = false;  // full screen made by the window itself, without a manager
  int windowedX_ = 0;           // the window before full screen
  int windowedY_ = 0;
  int windowedWidth_ = 0;
  int windowedHeight_ = 0;
};

}  // namespace wander::platform::sdl
