// Numbered input channels over text files: fields, numbers, lines and the end test.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/byte_source.hpp"
#include "runtime/dos_drive.hpp"
#include "runtime/numbers.hpp"
#include "runtime/text.hpp"

namespace wander::runtime {

constexpr int MaxChannel = 255;

class InputChannels {
 public:
  explicit InputChannels(DosDrive& drive);
  ~InputChannels();

  // Opens the named file on channel 1..255, positioned at its first byte.
  void OpenForInput(const Text& name, int channel);
  // Opens a byte source on a channel as OpenForInput would open a file (for tests and fuzzing).
  void OpenSource(std::unique_ptr<platform::ByteSource> source, int channel);
  // The next comma- or line-delimited field, quotes honoured, blanks trimmed.
  Text ReadField(int channel);
  // The next space-, comma- or line-delimited field, converted to a number.
  Single ReadNumber(int channel);
  // The rest of the current line, without its line end.
  Text ReadLine(int channel);
  // -1 when no character is left, 0 otherwise.
  std::int16_t AtEndOfFile(int channel);
  // Closes the channel if it is open; does nothing otherwise.
  void CloseChannel(int channel);
  // Closes every open channel.
  void CloseAll();

  struct Channel;

 private:
  Channel& OpenChannel(int channel, Operation operation);

  DosDrive& drive_;
  std::array<std::unique_ptr<Channel>, MaxChannel + 1> channels_;
};

}  // namespace wander::runtime
