// Fuzzes the reader of the settings file on any bytes: a refusal names the file and its line;
// every setting read has a name and stands on a line of the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/settings_file.hpp"
#include "support/fuzz_machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wander::fuzzing::Fault;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = wander::app::ParseSettings(text, "wander.conf");
  if (!settings) {
    if (!settings.error().starts_with("wander.conf:")) {
      Fault("a refusal does not name the file");
    }
    return 0;
  }
  // A line ends at a line feed or, alone, a carriage return.
  auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                std::count(text.begin(), text.end(), '\r')) +
               1;
  for (const wander::app::Setting& setting : *settings) {
    if (setting.name.empty()) {
      Fault("a setting without a name");
    }
    if (setting.line < 1 || setting.line > lines) {
      Fault("a setting on a line the text does not have");
    }
    if (!setting.isList && setting.values.size() != 1) {
      Fault("a setting that is no list holds other than one value");
    }
  }
  return 0;
}
