// Fuzzes the reader of recordings on any bytes: a refusal names the file; a recording read has a
// time for every key or none at all, and input only when it says it has some.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/recording.hpp"
#include "support/fuzz_machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wander::fuzzing::Fault;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto recording = wander::app::ParseRecording(text, "game.keys");
  if (!recording) {
    if (recording.error().find("game.keys") == std::string::npos) {
      Fault("a refusal does not name the file");
    }
    return 0;
  }
  if (!recording->keyTimesMs.empty() && recording->keyTimesMs.size() != recording->keys.size()) {
    Fault("some keys have times and others none");
  }
  if (!recording->hasInput && !recording->input.empty()) {
    Fault("input read from a recording without an input line");
  }
  return 0;
}
