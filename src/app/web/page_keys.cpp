// What the page asks of the program about keys: key names read by the same parser as --keys, and
// recordings read by the same reader as --keys @FILE, both as JSON.
#include <emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/recording.hpp"
#include "app/web/page_json.hpp"
#include "platform/keyboard/key_names.hpp"

namespace {

using wander::app::web::AppendJsonString;

// "[[charCode,scanCode],...]".
std::string KeysJson(const std::vector<wander::platform::Keystroke>& keys) {
  std::string out = "[";
  for (const wander::platform::Keystroke& key : keys) {
    out += out.size() > 1 ? ",[" : "[";
    out += std::to_string(key.charCode) + "," + std::to_string(key.scanCode) + "]";
  }
  return out + "]";
}

std::string ProblemJson(std::string_view problem) {
  std::string out = "{\"problem\":";
  AppendJsonString(out, problem);
  return out + "}";
}

}  // namespace

// The keystrokes of a list of key names as --keys reads it: {"keys": [[charCode, scanCode],
// ...]} or {"problem": words}. The text is valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WanderParseKeys(const char* names) {
  static std::string json;
  auto keys = wander::platform::ParseKeyList(names);
  json = keys ? "{\"keys\":" + KeysJson(*keys) + "}" : ProblemJson(keys.error());
  return json.c_str();
}

// The recording of length bytes at text, named name in its problems: {"clock": "HH:MM:SS.hh" or
// "", "keys": [[charCode, scanCode], ...]} or {"problem": words}. The text is valid until the
// next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WanderParseRecording(const char* text, int length,
                                                                 const char* name) {
  static std::string json;
  auto recording =
      wander::app::ParseRecording(std::string_view(text, static_cast<std::size_t>(length)), name);
  if (!recording) {
    json = ProblemJson(recording.error());
    return json.c_str();
  }
  json = "{\"clock\":";
  AppendJsonString(json, recording->clock);
  json += ",\"keys\":" + KeysJson(recording->keys) + "}";
  return json.c_str();
}
