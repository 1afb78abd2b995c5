// The browser backend: calls into the page's script, and waits on its promises.
#include "platform/web/web_platform.hpp"

#include <emscripten.h>

#include "platform/keyboard/pc_keyboard.hpp"
#include "platform/png/png_image.hpp"

namespace wander::platform::web {

namespace {

// The page's side of the seam lives in Module.wander (web/wander_page.js). A key is handed over
// as its USB key number with the shift states in the bits above: 256 Shift, 512 Ctrl, 1024 Alt,
// 2048 Caps Lock, 4096 Num Lock; -1 when none is waiting. A key the page got by name (a script
// of keys, a recording) comes as the game's keystroke itself: 65536 + scan code * 256 + character.

// The bodies are JavaScript, which the formatter would break.
// clang-format off
EM_JS(int, PageTakeKey, (), { return Module.wander.takeKey(); });

// Resolves at once when a key is waiting; 0 when a key came, 1 when the run is to end.
EM_ASYNC_JS(int, PageWaitForKey, (), { return await Module.wander.waitForKey(); });

EM_JS(void, PageDiscardKeys, (), { Module.wander.discardKeys(); });

EM_JS(int, PageEndRequested, (), { return Module.wander.endRequested() ? 1 : 0; });

EM_JS(void, PagePresent, (const std::uint8_t* frame, const std::uint8_t* dac),
      { Module.wander.present(frame, dac); });

EM_JS(void, PageGraphicsMode, (int on), { Module.wander.graphicsMode(on != 0); });

// The console's bytes, each as the character of the same code.
EM_JS(void, PageWrite, (const char* bytes, int length), {
  Module.wander.write(String.fromCharCode.apply(null, HEAPU8.subarray(bytes, bytes + length)));
});

// Hour, minute, second and hundredths of the browser's local time, packed in one number.
EM_JS(int, PageLocalTime, (), {
  var now = new Date();
  return ((now.getHours() * 64 + now.getMinutes()) * 64 + now.getSeconds()) * 128 +
         Math.floor(now.getMilliseconds() / 10);
});
// clang-format on

constexpr int ShiftBit = 256;
constexpr int CtrlBit = 512;
constexpr int AltBit = 1024;
constexpr int CapsLockBit = 2048;
constexpr int NumLockBit = 4096;
constexpr int KeystrokeBit = 65536;

}  // namespace

std::optional<Keystroke> WebPlatform::TakeKeystroke() {
  if (beforeEachKey_) {
    beforeEachKey_();
  }
  for (;;) {
    int key = PageTakeKey();
    if (key < 0) {
      return std::nullopt;
    }
    if ((key & KeystrokeBit) != 0) {
      return Keystroke{static_cast<std::uint8_t>(key & 0xFF),
                       static_cast<std::uint8_t>((key >> 8) & 0xFF)};
    }
    KeyModifiers modifiers{.shift = (key & ShiftBit) != 0,
                           .ctrl = (key & CtrlBit) != 0,
                           .alt = (key & AltBit) != 0,
                           .capsLock = (key & CapsLockBit) != 0,
                           .numLock = (key & NumLockBit) != 0};
    if (auto keystroke = TranslatePcKey(key & 0xFF, modifiers)) {
      return keystroke;
    }
  }
}

bool WebPlatform::WaitForKeystroke() {
  Present();
  return PageWaitForKey() == 0;
}

void WebPlatform::WaitForAnyKey() {
  PageDiscardKeys();
  Present();
  while (!PageEndRequested()) {
    if (PageWaitForKey() != 0) {
      return;
    }
    if (TakeKeystroke()) {
      return;
    }
  }
}

void WebPlatform::WriteStandardOutput(std::string_view bytes) {
  if (memory_ == nullptr) {
    textScreen_.Write(bytes);
    textShown_ = true;
  }
  // A call's arguments have a limit in the browser; the console's writes are short anyway.
  constexpr std::size_t Piece = 4096;
  for (std::size_t start = 0; start < bytes.size(); start += Piece) {
    std::string_view piece = bytes.substr(start, Piece);
    PageWrite(piece.data(), static_cast<int>(piece.size()));
  }
}

TimeOfDay WebPlatform::LocalTime() {
  if (fixedClock_) {
    return *fixedClock_;
  }
  int packed = PageLocalTime();
  return TimeOfDay{packed / (128 * 64 * 64), packed / (128 * 64) % 64, packed / 128 % 64,
                   packed % 128};
}

bool WebPlatform::EnterGraphicsMode(const VideoMemory& memory) {
  memory_ = &memory;
  textShown_ = false;
  PageGraphicsMode(1);
  return true;
}

void WebPlatform::LeaveGraphicsMode() {
  memory_ = nullptr;
  if (!keepPicture_) {
    PageGraphicsMode(0);
  }
}

const VideoMemory* WebPlatform::Shown() const {
  if (memory_ != nullptr) {
    return memory_;
  }
  return textShown_ ? &textScreen_.Memory() : nullptr;
}

void WebPlatform::Present() const {
  if (const VideoMemory* shown = Shown()) {
    PagePresent(shown->frameBuffer.data(), shown->dacRegisters.data());
  }
}

std::string WebPlatform::ScreenshotPng() const {
  const VideoMemory* shown = Shown();
  if (shown == nullptr) {
    return {};
  }
  Result<std::string> png = EncodeIndexedPng(ScreenImage(*shown));
  return png ? std::move(*png) : std::string();
}

}  // namespace wander::platform::web
