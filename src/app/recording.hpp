// Recordings of a game: the clock it started with and every key it received, as a text file
// that --keys @FILE plays again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace wander::app {

// A backend that passes everything to another, which must outlive it, and notes the keys the game
// takes and the first time of day it reads.
class RecordingPlatform final : public platform::Platform {
 public:
  explicit RecordingPlatform(platform::Platform& inner) : inner_(inner) {}

  std::optional<platform::Keystroke> TakeKeystroke() override;
  bool WaitForKeystroke() override { return inner_.WaitForKeystroke(); }
  void WaitForAnyKey() override { inner_.WaitForAnyKey(); }
  bool StandardInputIsConsole() override { return inner_.StandardInputIsConsole(); }
  bool StandardOutputIsConsole() override { return inner_.StandardOutputIsConsole(); }
  std::optional<std::uint8_t> ReadStandardInput() override;
  void WriteStandardOutput(std::string_view bytes) override { inner_.WriteStandardOutput(bytes); }
  platform::TimeOfDay LocalTime() override;
  bool EnterGraphicsMode(const platform::VideoMemory& memory) override {
    return inner_.EnterGraphicsMode(memory);
  }
  void LeaveGraphicsMode() override { inner_.LeaveGraphicsMode(); }
  bool DisplayShowsConsole() override { return inner_.DisplayShowsConsole(); }
  platform::DriveFiles& DriveC() override { return inner_.DriveC(); }

  // The recording so far, in the text form ReadRecording reads.
  std::string Text() const;

 private:
  platform::Platform& inner_;
  std::optional<platform::TimeOfDay> clock_;
  std::vector<platform::Keystroke> keys_;
};

// What a recording holds: the clock text (HH:MM:SS.hh) if it has one, and the keys.
struct Recording {
  std::string clock;
  std::vector<platform::Keystroke> keys;
};

// Reads a recording: lines "clock HH:MM:SS.hh" and "keys NAME,NAME,..." (names as --keys takes
// them), blank lines and lines starting with "#". The problem names the file, and the line, for
// a file that cannot be read or a line of another kind.
platform::Result<Recording> ReadRecording(const std::filesystem::path& file);

}  // namespace wander::app
