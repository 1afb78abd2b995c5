// The inside of an input channel, shared by the readers and the header search: its buffer,
// the bytes a reader must look at one by one, and the trimming of a field.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/input_channels.hpp"

namespace wander::runtime {

struct InputChannels::Channel {
  std::unique_ptr<platform::ByteSource> source;
  std::shared_ptr<const DosPath> path;  // the file's resolved name, when it came from the drive
  std::array<std::uint8_t, ChannelBufferSize> buffer{};
  std::size_t count = 0;        // bytes the buffer holds
  std::size_t position = 0;     // the next byte to take from the buffer
  std::size_t bytesBefore = 0;  // bytes of the file that came before the buffer
  // Set at open; cleared for good by the physical end of the file or a Ctrl-Z.
  bool dataLeft = true;
};

namespace channel_bytes {

inline constexpr char CarriageReturn = '\r';
inline constexpr char LineFeed = '\n';
inline constexpr char Nul = '\0';
inline constexpr std::uint8_t CtrlZ = 0x1A;

// The bytes that a reader must look at one by one; every other byte is taken into its text as
// it stands. Ctrl-Z is always among them, for it ends the data.
class StopBytes {
 public:
  constexpr explicit StopBytes(std::string_view bytes) {
    stops_[CtrlZ] = true;
    for (char byte : bytes) {
      stops_[static_cast<std::uint8_t>(byte)] = true;
    }
  }
  constexpr bool operator[](std::uint8_t byte) const { return stops_[byte]; }

 private:
  std::array<bool, 256> stops_{};
};

inline constexpr StopBytes QuotedStops{std::string_view("\"\0", 2)};
inline constexpr StopBytes FieldStops{std::string_view(",\r\n\0", 4)};
inline constexpr StopBytes NumberStops{std::string_view(" ,\r\n\0", 5)};
inline constexpr StopBytes LineStops{std::string_view("\r\n\0", 3)};

// Leading tabs and spaces and trailing spaces go; trailing tabs stay.
inline std::string_view TrimmedField(std::string_view taken) {
  std::size_t start = 0;
  while (start < taken.size() && (taken[start] == ' ' || taken[start] == '\t')) {
    ++start;
  }
  std::size_t end = taken.size();
  while (end > start && taken[end - 1] == ' ') {
    --end;
  }
  return taken.substr(start, end - start);
}

// Passes over the plain fields at the channel's position that the buffer holds whole, as
// ReadField would read them: true when one of them, upper-cased, equals sought (that field
// consumed), false when the search must go on with ReadField from the new position.
bool PassPlainFields(InputChannels::Channel& c, std::string_view sought);

}  // namespace channel_bytes

}  // namespace wander::runtime
