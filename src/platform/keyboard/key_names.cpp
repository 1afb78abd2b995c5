// Key scripts: keystrokes written by name.
#include "platform/keyboard/key_names.hpp"

#include <charconv>

namespace wander::platform {

namespace {

// Turns key scripts into keystrokes and keystrokes back into script names, with one table serving
// both directions. Parsing cuts the list at commas and spaces and tries each name as a table name,
// then as a single character, then as a chr: or ext: code. Naming searches the same table first
// and falls back to the forms the parser reads. Character code 0 marks an extended key, which is
// told by its scan code.
struct NamedKey {
  std::string_view name;
  Keystroke key;
};

// Character code and scan code as the keyboard services report these keys.
constexpr NamedKey namedKeys[] = {
    {"up", {0, 72}},        {"down", {0, 80}},   {"left", {0, 75}},   {"right", {0, 77}},
    {"esc", {27, 1}},       {"enter", {13, 28}}, {"space", {32, 57}}, {"tab", {9, 15}},
    {"backspace", {8, 14}}, {"f1", {0, 59}},     {"f2", {0, 60}},     {"f3", {0, 61}},
    {"f4", {0, 62}},        {"f5", {0, 63}},     {"f6", {0, 64}},     {"f7", {0, 65}},
    {"f8", {0, 66}},        {"f9", {0, 67}},     {"f10", {0, 68}},    {"f11", {0, 133}},
    {"f12", {0, 134}},
};

std::optional<int> ParseCode(std::string_view digits, int low, int high) {
  int value = 0;
  auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end must be reached, so "12x" fails, as do no digits at all and a number too large for
  // int.
  if (problem != std::errc{} || end != digits.data() + digits.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<Keystroke> ParseKeyName(std::string_view name) {
  for (const NamedKey& named : namedKeys) {
    if (name == named.name) {
      return named.key;
    }
  }
  // The scan code is left 0, since the name gives only the character: "x" becomes {120, 0}. Names
  // are case-sensitive, so "X" is another key.
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    return Keystroke{static_cast<std::uint8_t>(name[0]), 0};
  }
  if (name.starts_with("chr:")) {
    // Starts at 1 because character code 0 would make it an extended key.
    if (auto code = ParseCode(name.substr(4), 1, 255)) {
      return Keystroke{static_cast<std::uint8_t>(*code), 0};
    }
    return std::nullopt;
  }
  if (name.starts_with("ext:")) {
    if (auto code = ParseCode(name.substr(4), 0, 255)) {
      return Keystroke{0, static_cast<std::uint8_t>(*code)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::string KeyName(Keystroke keystroke) {
  std::uint8_t c = keystroke.charCode;
  // The extended keyboard services give 224 or 240 for the keys of the separate cursor block,
  // which the game reads as the extended key of the same scan code.
  bool extended = c == 0 || c == 224 || c == 240;
  for (const NamedKey& named : namedKeys) {
    bool namedExtended = named.key.charCode == 0;
    // Only the scan code is compared here, so {224, 72} and {0, 72} are both "up".
    if (extended && namedExtended && named.key.scanCode == keystroke.scanCode) {
      return std::string(named.name);
    }
    // The scan code is ignored for ordinary keys: any keystroke with character code 13 is "enter".
    if (!extended && !namedExtended && named.key.charCode == c) {
      return std::string(named.name);
    }
  }
  if (extended) {
    return "ext:" + std::to_string(keystroke.scanCode);
  }
  // A comma would be read as a separator by ParseKeyList, so it is written "chr:44". A space was
  // already named in the loop.
  if (c > ' ' && c < 127 && c != ',') {
    return std::string(1, static_cast<char>(c));
  }
  return "chr:" + std::to_string(c);
}

Result<std::vector<Keystroke>> ParseKeyList(std::string_view list) {
  std::vector<Keystroke> keys;
  std::size_t position = 0;
  while (position < list.size()) {
    // Runs of separators are skipped, so "up,, left" gives two keys and an empty list gives none.
    if (list[position] == ',' || list[position] == ' ') {
      ++position;
      continue;
    }
    std::size_t end = list.find_first_of(", ", position);
    if (end == std::string_view::npos) {
      end = list.size();
    }
    std::string_view name = list.substr(position, end - position);
    auto key = ParseKeyName(name);
    if (!key) {
      return Problem{"unknown key name \"" + std::string(name) + "\""};
    }
    keys.push_back(*key);
    // Stops on the separator, which the next pass skips. In "up,x" the first name ends at 2, and
    // the second runs from 3 to 4.
    position = end;
  }
  return keys;
}

}  // namespace wander::platform
