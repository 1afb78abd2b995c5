// Fuzzes ReadLine with AtEndOfFile over any file bytes; a file without CR or Ctrl-Z is one line.
#include <algorithm>

#include "support/channel_reads.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wander::runtime::ErrorNumber;
  auto read = [](wander::runtime::InputChannels& channels) -> wander::fuzzing::ReadOutcome {
    wander::runtime::Text line = channels.ReadLine(1);
    if (line.find('\0') != wander::runtime::Text::npos) {
      wander::fuzzing::Fault("a line holds a NUL byte");
    }
    return line;
  };
  wander::fuzzing::FuzzReader(data, size, read, [](ErrorNumber number) {
    return number == ErrorNumber::InputPastEndOfFile || number == ErrorNumber::IllegalFunctionCall;
  });
  if (size < 2) {
    return 0;
  }
  // Without a CR or a Ctrl-Z nothing ends a line: the file is one line, NUL bytes dropped.
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (file.find_first_of("\r\x1a") != std::string::npos) {
    return 0;
  }
  std::erase(file, '\0');
  if (file.size() > wander::runtime::MaxTextLength) {
    return 0;
  }
  auto whole =
      wander::fuzzing::ReadToEnd(std::make_unique<wander::platform::MemoryByteSource>(std::string(
                                     reinterpret_cast<const char*>(data) + 1, size - 1)),
                                 size - 1, read);
  const auto* line =
      whole.size() == 1 ? std::get_if<wander::runtime::Text>(&whole.front()) : nullptr;
  if (line == nullptr || *line != file) {
    wander::fuzzing::Fault("a file without line ends did not read as one line");
  }
  return 0;
}
