// Recordings: the world a game was played on, the keys it took, when each came, the bytes of its
// standard input and its clock, written as text and read back.
#include "app/recording.hpp"

#include <charconv>
#include <cstdio>

#include "app/common/bounded_read.hpp"
#include "app/common/world_hash.hpp"
#include "app/text_lines.hpp"
#include "platform/keyboard/key_names.hpp"

#ifndef WANDER_VERSION
// Has to stay a string literal: Text() joins it to the literals around it at compile time.
#define WANDER_VERSION "0"
#endif

namespace wander::app {

namespace {

// Affects only the layout of the file, since ParseRecording appends line after line: 45 keys are
// written as lines of 20, 20 and 5.
constexpr std::size_t KeysPerLine = 20;
constexpr std::size_t InputBytesPerLine = 32;
constexpr std::string_view Hex = "0123456789abcdef";
// Digits enough to tell two worlds apart in a warning.
constexpr std::size_t BriefHashDigits = 12;

// Gives -1 for a character that is no hex digit, which the caller must test before combining two
// digits. Capitals are accepted although Text() writes small letters.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

// The first call sets the start and gives 0, whichever method makes it. The steady clock keeps the
// times from jumping when the host's time is set, and a run too long for 32 bits stays at the
// largest value instead of wrapping to small ones.
std::uint32_t RecordingPlatform::SinceStartMs() {
  auto now = std::chrono::steady_clock::now();
  if (!start_) {
    start_ = now;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *start_).count();
  return static_cast<std::uint32_t>(std::min<long long>(ms, UINT32_MAX));
}

bool RecordingPlatform::WaitForKeystroke() {
  static_cast<void>(SinceStartMs());  // the game's first wait is where the times start
  return inner_.WaitForKeystroke();
}

std::optional<platform::Keystroke> RecordingPlatform::TakeKeystroke() {
  auto keystroke = inner_.TakeKeystroke();
  if (keystroke) {
    // Both lists grow together, because Text() pairs them by index. A key taken before any wait
    // starts the count itself and gets time 0.
    keys_.push_back(*keystroke);
    keyTimesMs_.push_back(SinceStartMs());
  }
  return keystroke;
}

std::optional<std::uint8_t> RecordingPlatform::ReadStandardInput() {
  auto byte = inner_.ReadStandardInput();
  if (byte) {
    // Kept as the byte it is: played again it comes from standard input again.
    input_.push_back(static_cast<char>(*byte));
  }
  return byte;
}

platform::TimeOfDay RecordingPlatform::LocalTime() {
  platform::TimeOfDay time = inner_.LocalTime();
  // Later readings are passed on but not kept: a replay fixes the clock at this one value.
  if (!clock_) {
    clock_ = time;
  }
  return time;
}

std::string RecordingPlatform::Text() const {
  std::string text = "# A game of Wander: wander --keys @FILE plays it again.\n";
  if (!worldHash_.empty()) {
    text += "world " + worldHash_ + "\n";
  }
  text += "version " WANDER_VERSION "\n";
  if (clock_) {
    char clock[32];
    // The remainders hold each field to two digits, so the line fits the buffer: 9:05:03.07
    // becomes "clock 09:05:03.07".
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
      text += platform::KeyName(keys_[k]) + "@" + std::to_string(keyTimesMs_[k]);
    }
    text += "\n";
  }
  for (std::size_t i = 0; i < input_.size(); i += InputBytesPerLine) {
    text += "input ";
    for (std::size_t b = i; b < input_.size() && b < i + InputBytesPerLine; ++b) {
      // Without the unsigned cast, a byte above 127 could be negative and index outside Hex. Byte
      // 167 gives 167 >> 4 = 10 and 167 & 15 = 7, written "a7".
      auto byte = static_cast<unsigned char>(input_[b]);
      text += Hex[byte >> 4];
      text += Hex[byte & 15];
    }
    text += "\n";
  }
  return text;
}

// Stops at the first line it refuses and returns no partial recording. Repeated keys and input
// lines add up, while a later world, version or clock line replaces the earlier one. The clock
// text is not checked here; Play parses it.
platform::Result<Recording> ParseRecording(std::string_view text,
                                           const std::filesystem::path& file) {
  Recording recording;
  int number = 0;
  bool timed = false;
  for (std::string_view line : LinesOf(text)) {
    // Counted before blank lines and comments are skipped, so the number in a problem matches the
    // line in the file.
    ++number;
    auto refuse = [&](const std::string& what) {
      return platform::Problem{file.string() + ", line " + std::to_string(number) + ": " + what};
    };
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line.starts_with("world ")) {
      recording.world = std::string(line.substr(6));
      continue;
    }
    if (line.starts_with("version ")) {
      recording.version = std::string(line.substr(8));
      continue;
    }
    if (line.starts_with("clock ")) {
      recording.clock = std::string(line.substr(6));
      continue;
    }
    if (line.starts_with("input ")) {
      std::string_view digits = line.substr(6);
      // An even length is what lets the loop read digits[i + 1] without passing the end.
      if (digits.size() % 2 != 0) {
        return refuse("the input is two hex digits a byte");
      }
      for (std::size_t i = 0; i < digits.size(); i += 2) {
        int high = HexDigit(digits[i]);
        int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0) {
          return refuse("the input is two hex digits a byte");
        }
        recording.input.push_back(static_cast<char>(high * 16 + low));
      }
      recording.hasInput = true;
      continue;
    }
    if (!line.starts_with("keys ")) {
      return refuse(
          "neither \"world HASH\", \"version V\", \"clock HH:MM:SS.hh\", \"keys NAME,...\" nor "
          "\"input HEX\"");
    }
    // Each name may carry the time it came, "@MS"; a recording has them for every key or none.
    std::string names;
    std::vector<std::uint32_t> times;
    std::string_view list = line.substr(5);
    std::size_t at = 0;
    while (at < list.size()) {
      std::size_t stop = list.find_first_of(", ", at);
      std::string_view entry = list.substr(at, stop == std::string_view::npos ? stop : stop - at);
      at = stop == std::string_view::npos ? list.size() : stop + 1;
      // Two separators in a row, as in "up, left", leave an empty entry between them.
      if (entry.empty()) {
        continue;
      }
      std::size_t mark = entry.rfind('@');
      // The last @ splits off the time, and one in first place is the key itself: "@" is that key
      // without a time, "@@120" the same key at 120 ms.
      if (mark != std::string_view::npos && mark > 0) {
        std::uint32_t ms = 0;
        std::string_view digits = entry.substr(mark + 1);
        auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
        // from_chars stops quietly at the first character that is no digit, so "12x" is caught
        // only by comparing rest with the end. A number beyond 32 bits comes back as an error.
        if (digits.empty() || error != std::errc() || rest != digits.data() + digits.size()) {
          return refuse("\"" + std::string(entry) + "\": the time after @ is milliseconds");
        }
        times.push_back(ms);
        entry = entry.substr(0, mark);
      }
      names += names.empty() ? "" : ",";
      names += entry;
    }
    // The names are joined again without their times, so they are parsed by the same rules as a
    // --keys list.
    auto keys = platform::ParseKeyList(names);
    if (!keys) {
      return refuse(keys.error());
    }
    bool first = recording.keys.empty();
    // Catches a mix within one line: "up@0,left" has one time for two keys.
    if (!times.empty() && times.size() != keys->size()) {
      return refuse("either every key has its time (NAME@MS) or none");
    }
    // Catches a mix between lines: after "keys up@0", the line "keys left" is refused. The first
    // keys have nothing to agree with, so they set the choice.
    if (!first && timed != !times.empty()) {
      return refuse("either every key has its time (NAME@MS) or none");
    }
    timed = !times.empty();
    // After the checks above, keyTimesMs is either empty or exactly as long as keys.
    recording.keys.insert(recording.keys.end(), keys->begin(), keys->end());
    recording.keyTimesMs.insert(recording.keyTimesMs.end(), times.begin(), times.end());
  }
  return recording;
}

platform::Result<Recording> ReadRecording(const std::filesystem::path& file) {
  auto bytes = ReadBoundedFile(file, MaxRecordingBytes, "the recording");
  if (!bytes) {
    return platform::Problem{bytes.error()};
  }
  // A missing file arrives as a success holding nothing, apart from the read errors handled above,
  // so it needs its own message before the double dereference.
  if (!*bytes) {
    return platform::Problem{"cannot read " + file.string() + ": No such file or directory"};
  }
  return ParseRecording(**bytes, file);
}

// RunOn stores this hash in a new recording and WarnOfOtherWorld computes it again for a replay,
// so both sides of the comparison are made the same way.
platform::Result<std::string> DriveWorldHash(const platform::DriveFiles& drive) {
  std::string gameFolder = drive.HostPathOf({"GD", "WANDER"});
  if (gameFolder.empty()) {
    return platform::Problem{"drive C is no host folder"};
  }
  return WorldFolderHash(gameFolder);
}

std::string OtherWorldWarning(const std::string& recordedWorld, const std::string& worldHash) {
  if (recordedWorld.empty() || recordedWorld == worldHash) {
    return {};
  }
  // The whole hashes were compared; only the display is cut. A recorded hash shorter than the cut
  // is shown entire, as substr takes what there is.
  return "warning: the recording was made on the world " +
         recordedWorld.substr(0, BriefHashDigits) + "..., and this world is " +
         worldHash.substr(0, BriefHashDigits) + "...; it plays on all the same";
}

}  // namespace wander::app
