// Recordings of a game: the world it was played on, the clock it started with and every key it
// received, as a text file that --keys @FILE plays again.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace wander::app {

// A backend that passes everything to another, which must outlive it, and notes the keys the game
// takes with the time each came (from the game's first wait for a key), the bytes it reads from
// a standard input that is no console, and the first time of day it reads. worldHash: the
// world's hash (DriveWorldHash), or empty when it is not known.
class RecordingPlatform final : public platform::Platform {
 public:
  explicit RecordingPlatform(platform::Platform& inner, std::string worldHash = {})
      : inner_(inner), worldHash_(std::move(worldHash)) {}

  std::optional<platform::Keystroke> TakeKeystroke() override;
  bool WaitForKeystroke() override;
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
  std::uint32_t SinceStartMs();

  platform::Platform& inner_;
  std::string worldHash_;
  std::optional<platform::TimeOfDay> clock_;
  std::vector<platform::Keystroke> keys_;
  std::vector<std::uint32_t> keyTimesMs_;  // one per key
  std::string input_;                      // the bytes of standard input, as they came
  std::optional<std::chrono::steady_clock::time_point> start_;
};

// The largest recording read: a game of several hours of keys is far less.
constexpr std::size_t MaxRecordingBytes = 16 * 1024 * 1024;

// What a recording holds: the hash of its world and the version of the program that made it
// (empty in recordings older than both), the clock text (HH:MM:SS.hh) if it has one, the keys,
// when each came (milliseconds from the game's first wait for a key; empty in a recording
// without times), and the bytes the game read from a standard input that was no console.
struct Recording {
  std::string world;
  std::string version;
  std::string clock;
  std::vector<platform::Keystroke> keys;
  std::vector<std::uint32_t> keyTimesMs;
  std::string input;
  bool hasInput = false;
};

// Reads the text of a recording: lines "world HASH", "version V", "clock HH:MM:SS.hh",
// "keys NAME,NAME,..." (names as --keys takes them, each with "@MS", the time it came, or none
// of them with one), "input HEX" (the bytes of standard input, two hex digits each), blank lines
// and lines starting with "#". The problem names the file and the line for a line of another
// kind.
platform::Result<Recording> ParseRecording(std::string_view text,
                                           const std::filesystem::path& file);

// Reads a recording file (a regular file of at most MaxRecordingBytes) with ParseRecording. The
// problem names the file, and the line, for a file that cannot be read or a line of another
// kind.
platform::Result<Recording> ReadRecording(const std::filesystem::path& file);

// The hash of the world on a drive, as a recording names it: WorldFolderHash of the host folder
// that is C:\GD\WANDER. It reads every file of the world, so it is asked only for recordings.
// The problem when the drive is no host folder or a file cannot be read.
platform::Result<std::string> DriveWorldHash(const platform::DriveFiles& drive);

// The warning for a recording made on the world recordedWorld (its "world" line) played on the
// world worldHash, naming the two by their first digits; empty when the recording names no
// world, or this one.
std::string OtherWorldWarning(const std::string& recordedWorld, const std::string& worldHash);

}  // namespace wander::app
