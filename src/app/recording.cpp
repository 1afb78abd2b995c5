// Recordings: the keys a game took and its clock, written as text and read back.
#include "app/recording.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/keyboard/key_names.hpp"

namespace wander::app {

namespace {

constexpr std::size_t KeysPerLine = 20;

}  // namespace

std::optional<platform::Keystroke> RecordingPlatform::TakeKeystroke() {
  auto keystroke = inner_.TakeKeystroke();
  if (keystroke) {
    keys_.push_back(*keystroke);
  }
  return keystroke;
}

std::optional<std::uint8_t> RecordingPlatform::ReadStandardInput() {
  auto byte = inner_.ReadStandardInput();
  if (byte) {
    // A byte of redirected input is the key of its character code.
    keys_.push_back(platform::Keystroke{*byte, 0});
  }
  return byte;
}

platform::TimeOfDay RecordingPlatform::LocalTime() {
  platform::TimeOfDay time = inner_.LocalTime();
  if (!clock_) {
    clock_ = time;
  }
  return time;
}

std::string RecordingPlatform::Text() const {
  std::string text = "# A game of Wander: wander --keys @FILE plays it again.\n";
  if (clock_) {
    char clock[32];
    std::snprintf(clock, sizeof clock, "clock %02d:%02d:%02d.%02d\n", clock_->hour % 100,
                  clock_->minute % 100, clock_->second % 100, clock_->hundredths % 100);
    text += clock;
  }
  for (std::size_t i = 0; i < keys_.size(); i += KeysPerLine) {
    text += "keys ";
    for (std::size_t k = i; k < keys_.size() && k < i + KeysPerLine; ++k) {
      if (k != i) {
        text += ',';
      }
      text += platform::KeyName(keys_[k]);
    }
    text += "\n";
  }
  return text;
}

platform::Result<Recording> ReadRecording(const std::filesystem::path& file) {
  std::ifstream stream(file);
  if (!stream) {
    return platform::Problem{"cannot read " + file.string() + ": " + std::strerror(errno)};
  }
  Recording recording;
  std::string line;
  int number = 0;
  while (std::getline(stream, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::string where = file.string() + ", line " + std::to_string(number) + ": ";
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line.starts_with("clock ")) {
      recording.clock = line.substr(6);
      continue;
    }
    if (line.starts_with("keys ")) {
      auto keys = platform::ParseKeyList(line.substr(5));
      if (!keys) {
        return platform::Problem{where + keys.error()};
      }
      recording.keys.insert(recording.keys.end(), keys->begin(), keys->end());
      continue;
    }
    return platform::Problem{where + "neither \"clock HH:MM:SS.hh\" nor \"keys NAME,...\""};
  }
  if (stream.bad()) {
    return platform::Problem{"cannot read " + file.string()};
  }
  return recording;
}

}  // namespace wander::app
