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
// The bytes one read from the file brings into a channel's buffer.
constexpr std::size_t ChannelBufferSize = 512;

// Every read fails with "Bad file name or number" on a channel outside 1..255 or not open, and
// with "Input past end of file" when it starts with no character left. A field or line longer
// than MaxTextLength fails with "Illegal function call" as soon as its text passes that length,
// so a huge file never costs more memory than one text.
class InputChannels {
 public:
  explicit InputChannels(DosDrive& drive);
  ~InputChannels();

  // Opens the named file on channel 1..255, positioned at its first byte. Fails with the name
  // rules' failures, "File already open", or the refusals of DosDrive::OpenPath.
  void OpenForInput(const Text& name, int channel);
  // Opens a byte source on a channel as OpenForInput would open a file (for tests and fuzzing).
  void OpenSource(std::unique_ptr<platform::ByteSource> source, int channel);
  // The next comma- or line-delimited field, quotes honoured, blanks trimmed.
  Text ReadField(int channel);
  // Reads fields as ReadField does until one whose UpperCase equals sought, and fails as
  // ReadField does when none is left. Fields that lie whole in the buffer are compared there.
  void SkipFieldsUntil(int channel, const Text& sought);
  // The next space-, comma- or line-delimited field, converted to a number; "Overflow" beyond
  // single precision.
  Single ReadNumber(int channel);
  // The rest of the current line, without its line end.
  Text ReadLine(int channel);
  // -1 when no character is left, 0 otherwise.
  std::int16_t AtEndOfFile(int channel);
  // How many bytes of the channel's file lie before the next byte a read takes; 0 for a channel
  // that is not open. Not the game's: for naming the line a text came from.
  std::size_t Offset(int channel) const;
  // Closes the channel if it is open; does nothing otherwise, nor for a number outside 1..255.
  void CloseChannel(int channel);
  // Closes every open channel.
  void CloseAll();

  struct Channel;

 private:
  Channel& OpenChannel(int channel, Operation operation);
  void CheckFree(int channel, Operation operation) const;

  DosDrive& drive_;
  std::array<std::unique_ptr<Channel>, MaxChannel + 1> channels_;
};

}  // namespace wander::runtime
