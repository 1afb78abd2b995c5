// The keystrokes of a PC keyboard with a US layout, by physical key and shift state.
#include "platform/keyboard/pc_keyboard.hpp"

#include <array>
#include <cstdint>

namespace wander::platform {

namespace {

// A keystroke as the keyboard services store it: scan code in the high byte, character code in
// the low byte. None marks a combination that gives no keystroke.
using KeyWord = std::uint16_t;
constexpr KeyWord None = 0xFFFF;

// One physical key: what it gives alone, with Shift, with Ctrl and with Alt. When several shift
// keys are down, Alt wins over Ctrl and Ctrl over Shift, as on the PC.
struct KeyRow {
  int key = UsbKey::Unknown;
  KeyWord plain = None;
  KeyWord shift = None;
  KeyWord ctrl = None;
  KeyWord alt = None;
};

// The keys of the main block other than the letters, the function keys, and the separate
// cursor and keypad keys. The separate keys give character code E0h (224), as the extended
// keyboard services do, so that a program can tell them from the number pad; with Alt they give
// code 0. Ctrl with a digit other than 2 or 6, or with most punctuation, gives nothing.
constexpr KeyRow KeyTable[] = {
    //  key                        plain   shift   ctrl    alt
    {UsbKey::Escape, 0x011B, 0x011B, 0x011B, 0x0100},
    {UsbKey::Digit1, 0x0231, 0x0221, None, 0x7800},
    {UsbKey::Digit2, 0x0332, 0x0340, 0x0300, 0x7900},
    {UsbKey::Digit3, 0x0433, 0x0423, None, 0x7A00},
    {UsbKey::Digit4, 0x0534, 0x0524, None, 0x7B00},
    {UsbKey::Digit5, 0x0635, 0x0625, None, 0x7C00},
    {UsbKey::Digit6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {UsbKey::Digit7, 0x0837, 0x0826, None, 0x7E00},
    {UsbKey::Digit8, 0x0938, 0x092A, None, 0x7F00},
    {UsbKey::Digit9, 0x0A39, 0x0A28, None, 0x8000},
    {UsbKey::Digit0, 0x0B30, 0x0B29, None, 0x8100},
    {UsbKey::Minus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {UsbKey::Equals, 0x0D3D, 0x0D2B, None, 0x8300},
    {UsbKey::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {UsbKey::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {UsbKey::LeftBracket, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {UsbKey::RightBracket, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {UsbKey::Return, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {UsbKey::Semicolon, 0x273B, 0x273A, None, 0x2700},
    {UsbKey::Apostrophe, 0x2827, 0x2822, None, 0x2800},
    {UsbKey::Grave, 0x2960, 0x297E, None, 0x2900},
    {UsbKey::Backslash, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {UsbKey::Comma, 0x332C, 0x333C, None, 0x3300},
    {UsbKey::Period, 0x342E, 0x343E, None, 0x3400},
    {UsbKey::Slash, 0x352F, 0x353F, None, 0x3500},
    {UsbKey::Space, 0x3920, 0x3920, 0x3920, 0x3920},
    // F1 to F10: scan codes 59-68 alone, 84-93 with Shift, 94-103 with Ctrl, 104-113 with Alt.
    {UsbKey::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {UsbKey::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {UsbKey::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {UsbKey::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {UsbKey::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {UsbKey::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {UsbKey::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {UsbKey::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {UsbKey::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {UsbKey::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    // F11 and F12 exist only on the extended keyboard: 133/134, 135/136, 137/138, 139/140.
    {UsbKey::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {UsbKey::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The separate cursor block.
    {UsbKey::Insert, 0x52E0, 0x52E0, 0x92E0, 0xA200},
    {UsbKey::Delete, 0x53E0, 0x53E0, 0x93E0, 0xA300},
    {UsbKey::Home, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    {UsbKey::End, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {UsbKey::PageUp, 0x49E0, 0x49E0, 0x84E0, 0x9900},
    {UsbKey::PageDown, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {UsbKey::Up, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {UsbKey::Down, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    {UsbKey::Left, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {UsbKey::Right, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    // The keypad keys that Num Lock leaves alone; / and Enter are separate keys too.
    {UsbKey::PadDivide, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {UsbKey::PadEnter, 0xE00D, 0xE00D, 0xE00A, 0xA600},
    {UsbKey::PadMultiply, 0x372A, 0x372A, 0x9600, 0x3700},
    {UsbKey::PadMinus, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {UsbKey::PadPlus, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
};

// The number pad keys that Num Lock turns into digits: the digit's keystroke, the cursor key's
// (character code 0: the number pad's cursor keys are the original ones), and Ctrl's. Shift
// turns Num Lock round for as long as it is held. Alt with a number pad digit types a
// character by its decimal code on the PC, which is not modelled: it gives nothing.
struct PadRow {
  int key = UsbKey::Unknown;
  KeyWord digit = None;
  KeyWord cursor = None;
  KeyWord ctrl = None;
};

constexpr PadRow PadTable[] = {
    //  key                   digit   cursor  ctrl
    {UsbKey::Pad7, 0x4737, 0x4700, 0x7700},       // Home
    {UsbKey::Pad8, 0x4838, 0x4800, 0x8D00},       // Up
    {UsbKey::Pad9, 0x4939, 0x4900, 0x8400},       // Page Up
    {UsbKey::Pad4, 0x4B34, 0x4B00, 0x7300},       // Left
    {UsbKey::Pad5, 0x4C35, 0x4C00, 0x8F00},       // the centre key
    {UsbKey::Pad6, 0x4D36, 0x4D00, 0x7400},       // Right
    {UsbKey::Pad1, 0x4F31, 0x4F00, 0x7500},       // End
    {UsbKey::Pad2, 0x5032, 0x5000, 0x9100},       // Down
    {UsbKey::Pad3, 0x5133, 0x5100, 0x7600},       // Page Down
    {UsbKey::Pad0, 0x5230, 0x5200, 0x9200},       // Insert
    {UsbKey::PadPeriod, 0x532E, 0x5300, 0x9300},  // Delete
};

// The scan codes of the letters A to Z on the PC keyboard.
constexpr std::array<std::uint8_t, 26> LetterScanCodes{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::optional<Keystroke> FromWord(KeyWord word) {
  if (word == None) {
    return std::nullopt;
  }
  return Keystroke{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

// A letter: Caps Lock swaps the case that Shift chooses; Ctrl gives codes 1 to 26.
std::optional<Keystroke> TranslateLetter(int letter, KeyModifiers modifiers) {
  std::uint8_t scanCode = LetterScanCodes[static_cast<std::size_t>(letter)];
  if (modifiers.alt) {
    return Keystroke{0, scanCode};
  }
  if (modifiers.ctrl) {
    return Keystroke{static_cast<std::uint8_t>(letter + 1), scanCode};
  }
  bool upper = modifiers.shift != modifiers.capsLock;
  return Keystroke{static_cast<std::uint8_t>((upper ? 'A' : 'a') + letter), scanCode};
}

}  // namespace

std::optional<Keystroke> TranslatePcKey(int usbKey, KeyModifiers modifiers) {
  if (usbKey >= UsbKey::A && usbKey <= UsbKey::Z) {
    return TranslateLetter(usbKey - UsbKey::A, modifiers);
  }
  for (const PadRow& row : PadTable) {
    if (row.key != usbKey) {
      continue;
    }
    if (modifiers.alt) {
      return std::nullopt;
    }
    if (modifiers.ctrl) {
      return FromWord(row.ctrl);
    }
    return FromWord(modifiers.numLock != modifiers.shift ? row.digit : row.cursor);
  }
  for (const KeyRow& row : KeyTable) {
    if (row.key != usbKey) {
      continue;
    }
    if (modifiers.alt) {
      return FromWord(row.alt);
    }
    if (modifiers.ctrl) {
      return FromWord(row.ctrl);
    }
    return FromWord(modifiers.shift ? row.shift : row.plain);
  }
  return std::nullopt;
}

ReservedKey ReservedKeyOf(int usbKey, KeyModifiers modifiers) {
  if (usbKey == UsbKey::PrintScreen) {
    return ReservedKey::Screenshot;
  }
  bool enter = usbKey == UsbKey::Return || usbKey == UsbKey::PadEnter;
  if (enter && modifiers.alt) {
    return ReservedKey::ToggleFullscreen;
  }
  return ReservedKey::None;
}

}  // namespace wander::platform
