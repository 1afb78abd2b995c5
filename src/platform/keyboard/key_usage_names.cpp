// The host's key names and the game controllers' button names, as the window library gives them.
#include "platform/keyboard/key_usage_names.hpp"

#include <cctype>
#include <cstring>

namespace wander::platform {

namespace {

// By USB usage number (keyboard page), in the window library's order: the first of two keys
// with one name ("Return" is also the keypad's second Return key) is the one a name finds.
// clang-format off
constexpr NamedNumber HostKeys[] = {
    {"A", 4}, {"B", 5}, {"C", 6}, {"D", 7}, {"E", 8}, {"F", 9}, {"G", 10}, {"H", 11}, {"I", 12},
    {"J", 13}, {"K", 14}, {"L", 15}, {"M", 16}, {"N", 17}, {"O", 18}, {"P", 19}, {"Q", 20},
    {"R", 21}, {"S", 22}, {"T", 23}, {"U", 24}, {"V", 25}, {"W", 26}, {"X", 27}, {"Y", 28},
    {"Z", 29}, {"1", 30}, {"2", 31}, {"3", 32}, {"4", 33}, {"5", 34}, {"6", 35}, {"7", 36},
    {"8", 37}, {"9", 38}, {"0", 39}, {"Return", 40}, {"Escape", 41}, {"Backspace", 42}, {"Tab", 43},
    {"Space", 44}, {"-", 45}, {"=", 46}, {"[", 47}, {"]", 48}, {"\\", 49}, {"#", 50}, {";", 51},
    {"'", 52}, {"`", 53}, {",", 54}, {".", 55}, {"/", 56}, {"CapsLock", 57}, {"F1", 58}, {"F2", 59},
    {"F3", 60}, {"F4", 61}, {"F5", 62}, {"F6", 63}, {"F7", 64}, {"F8", 65}, {"F9", 66}, {"F10", 67},
    {"F11", 68}, {"F12", 69}, {"PrintScreen", 70}, {"ScrollLock", 71}, {"Pause", 72},
    {"Insert", 73}, {"Home", 74}, {"PageUp", 75}, {"Delete", 76}, {"End", 77}, {"PageDown", 78},
    {"Right", 79}, {"Left", 80}, {"Down", 81}, {"Up", 82}, {"Numlock", 83}, {"Keypad /", 84},
    {"Keypad *", 85}, {"Keypad -", 86}, {"Keypad +", 87}, {"Keypad Enter", 88}, {"Keypad 1", 89},
    {"Keypad 2", 90}, {"Keypad 3", 91}, {"Keypad 4", 92}, {"Keypad 5", 93}, {"Keypad 6", 94},
    {"Keypad 7", 95}, {"Keypad 8", 96}, {"Keypad 9", 97}, {"Keypad 0", 98}, {"Keypad .", 99},
    {"Application", 101}, {"Power", 102}, {"Keypad =", 103}, {"F13", 104}, {"F14", 105},
    {"F15", 106}, {"F16", 107}, {"F17", 108}, {"F18", 109}, {"F19", 110}, {"F20", 111},
    {"F21", 112}, {"F22", 113}, {"F23", 114}, {"F24", 115}, {"Execute", 116}, {"Help", 117},
    {"Menu", 118}, {"Select", 119}, {"Stop", 120}, {"Again", 121}, {"Undo", 122}, {"Cut", 123},
    {"Copy", 124}, {"Paste", 125}, {"Find", 126}, {"Mute", 127}, {"VolumeUp", 128},
    {"VolumeDown", 129}, {"Keypad ,", 133}, {"Keypad = (AS400)", 134}, {"AltErase", 153},
    {"SysReq", 154}, {"Cancel", 155}, {"Clear", 156}, {"Prior", 157}, {"Separator", 159},
    {"Out", 160}, {"Oper", 161}, {"Clear / Again", 162}, {"CrSel", 163}, {"ExSel", 164},
    {"Keypad 00", 176}, {"Keypad 000", 177}, {"ThousandsSeparator", 178}, {"DecimalSeparator", 179},
    {"CurrencyUnit", 180}, {"CurrencySubUnit", 181}, {"Keypad (", 182}, {"Keypad )", 183},
    {"Keypad {", 184}, {"Keypad }", 185}, {"Keypad Tab", 186}, {"Keypad Backspace", 187},
    {"Keypad A", 188}, {"Keypad B", 189}, {"Keypad C", 190}, {"Keypad D", 191}, {"Keypad E", 192},
    {"Keypad F", 193}, {"Keypad XOR", 194}, {"Keypad ^", 195}, {"Keypad %", 196}, {"Keypad <", 197},
    {"Keypad >", 198}, {"Keypad &", 199}, {"Keypad &&", 200}, {"Keypad |", 201}, {"Keypad ||", 202},
    {"Keypad :", 203}, {"Keypad #", 204}, {"Keypad Space", 205}, {"Keypad @", 206},
    {"Keypad !", 207}, {"Keypad MemStore", 208}, {"Keypad MemRecall", 209},
    {"Keypad MemClear", 210}, {"Keypad MemAdd", 211}, {"Keypad MemSubtract", 212},
    {"Keypad MemMultiply", 213}, {"Keypad MemDivide", 214}, {"Keypad +/-", 215},
    {"Keypad Clear", 216}, {"Keypad ClearEntry", 217}, {"Keypad Binary", 218},
    {"Keypad Octal", 219}, {"Keypad Decimal", 220}, {"Keypad Hexadecimal", 221}, {"Left Ctrl", 224},
    {"Left Shift", 225}, {"Left Alt", 226}, {"Left GUI", 227}, {"Right Ctrl", 228},
    {"Right Shift", 229}, {"Right Alt", 230}, {"Right GUI", 231}, {"ModeSwitch", 257},
    {"AudioNext", 258}, {"AudioPrev", 259}, {"AudioStop", 260}, {"AudioPlay", 261},
    {"AudioMute", 262}, {"MediaSelect", 263}, {"WWW", 264}, {"Mail", 265}, {"Calculator", 266},
    {"Computer", 267}, {"AC Search", 268}, {"AC Home", 269}, {"AC Back", 270}, {"AC Forward", 271},
    {"AC Stop", 272}, {"AC Refresh", 273}, {"AC Bookmarks", 274}, {"BrightnessDown", 275},
    {"BrightnessUp", 276}, {"DisplaySwitch", 277}, {"KBDIllumToggle", 278}, {"KBDIllumDown", 279},
    {"KBDIllumUp", 280}, {"Eject", 281}, {"Sleep", 282}, {"App1", 283}, {"App2", 284},
    {"AudioRewind", 285}, {"AudioFastForward", 286}, {"SoftLeft", 287}, {"SoftRight", 288},
    {"Call", 289}, {"EndCall", 290},
};
// clang-format on

// In the window library's order, which numbers the buttons.
// clang-format off
constexpr NamedNumber PadButtons[] = {
    {"a", 0}, {"b", 1}, {"x", 2}, {"y", 3}, {"back", 4}, {"guide", 5}, {"start", 6},
    {"leftstick", 7}, {"rightstick", 8}, {"leftshoulder", 9}, {"rightshoulder", 10},
    {"dpup", 11}, {"dpdown", 12}, {"dpleft", 13}, {"dpright", 14}, {"misc1", 15},
    {"paddle1", 16}, {"paddle2", 17}, {"paddle3", 18}, {"paddle4", 19}, {"touchpad", 20},
};
// clang-format on

// Letter case is ignored in the ASCII letters only, as the names are ASCII.
bool SameName(const std::string& text, const char* name) {
  // The lengths must agree, so "F1" does not match "F12", and the loop can use one index for both
  // texts.
  if (text.size() != std::strlen(name)) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Taken as unsigned because std::tolower accepts only EOF and values that fit an unsigned
    // char; a plain char may be negative. The comparison with 127 depends on it too.
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    // Equal bytes pass at once. Different ones pass only if both are ASCII and agree in lower
    // case: 'W' (87) and 'w' (119) both become 119. Bytes above 127 have to be identical, so the
    // result does not hang on how the C locale treats them.
    if (a != b && (a > 127 || b > 127 || std::tolower(a) != std::tolower(b))) {
      return false;
    }
  }
  return true;
}

// Goes through the table from the top and returns the first match, so the order of the entries
// decides if a name occurs twice. In HostKeys, " keypad 8" is trimmed, matches "Keypad 8" and
// gives 96.
std::optional<int> Find(std::span<const NamedNumber> table, const std::string& name) {
  // Trimmed once, ahead of the loop, because SameName compares lengths and a blank left at either
  // end would prevent a match.
  std::string wanted = TrimmedName(name);
  for (const NamedNumber& entry : table) {
    if (SameName(wanted, entry.name)) {
      return entry.number;
    }
  }
  // Also reached for an empty or blank name, as no entry in either table has an empty one.
  return std::nullopt;
}

}  // namespace

// Blanks inside the name are kept, so "Keypad  8" with two spaces finds no key. BindingsWith uses
// this as well, for the names it quotes in its problems.
std::string TrimmedName(const std::string& name) {
  std::size_t first = name.find_first_not_of(" \t");
  // A name that is empty or all blanks has no first character to cut from; substr would throw if
  // given npos as its start.
  if (first == std::string::npos) {
    return "";
  }
  std::size_t last = name.find_last_not_of(" \t");
  // Both ends are included, hence the + 1. For two spaces, "Keypad 8" and a tab, first is 2 and
  // last is 9, so 8 characters are taken.
  return name.substr(first, last - first + 1);
}

// The same text can name a key and a button: "a" gives 4 here but 0 from PadButtonNamed, so the
// caller has to know which kind it is asking for.
std::optional<int> KeyUsageNamed(const std::string& name) {
  return Find(HostKeys, name);
}

std::optional<int> PadButtonNamed(const std::string& name) {
  return Find(PadButtons, name);
}

// The span looks straight into the constant table, so it stays valid for the whole run and nothing
// is copied. Take the number from the entry, not from its position: the numbers start at 4 and
// have gaps, such as 99 followed by 101.
std::span<const NamedNumber> KeyUsageNames() {
  return HostKeys;
}

// Here the position and the number do agree, from 0 for "a" to 20 for "touchpad". A new button
// belongs at the place its number gives, to keep that so.
std::span<const NamedNumber> PadButtonNames() {
  return PadButtons;
}

}  // namespace wander::platform
