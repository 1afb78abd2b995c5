// Fuzzes SkipFieldsUntil against ReadField called until a field matches: over any file bytes and
// any text sought, both end alike (matched, or failed with the same number) and leave the file
// at the same place, whether it is delivered whole or in pieces.
#include <memory>
#include <string>
#include <vector>

#include "support/channel_reads.hpp"

namespace {

using wander::fuzzing::ReadOutcome;
using wander::runtime::InputChannels;
using wander::runtime::Text;

// The failure that ended the search, or none; then every line left, as ReadLine gives them.
std::vector<ReadOutcome> SearchThenLines(std::unique_ptr<wander::platform::ByteSource> source,
                                         std::size_t fileSize, const Text& sought,
                                         bool skipping) {
  wander::fuzzing::FuzzMachine fuzz;
  InputChannels& channels = fuzz.machine.channels;
  channels.OpenSource(std::move(source), 1);
  std::vector<ReadOutcome> outcomes;
  try {
    if (skipping) {
      channels.SkipFieldsUntil(1, sought);
    } else {
      while (!wander::runtime::UpperCaseEquals(channels.ReadField(1), sought)) {
      }
    }
    outcomes.emplace_back(Text("found"));
  } catch (const wander::runtime::RuntimeError& error) {
    outcomes.emplace_back(error.Number());
    return outcomes;
  }
  for (std::size_t lines = 0; lines <= fileSize && channels.AtEndOfFile(1) == 0; ++lines) {
    try {
      outcomes.emplace_back(channels.ReadLine(1));
    } catch (const wander::runtime::RuntimeError& error) {
      outcomes.emplace_back(error.Number());
      break;
    }
  }
  return outcomes;
}

}  // namespace

// The first byte seeds the trickle, the second gives the length of the text sought, which
// follows (upper-cased, as the header search seeks it); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  std::size_t soughtLength = data[1] % 24;
  if (size < 2 + soughtLength) {
    return 0;
  }
  const Text sought =
      wander::runtime::UpperCase(Text(reinterpret_cast<const char*>(data) + 2, soughtLength));
  const std::string file(reinterpret_cast<const char*>(data) + 2 + soughtLength,
                         size - 2 - soughtLength);
  auto whole = [&] { return std::make_unique<wander::platform::MemoryByteSource>(file); };
  auto trickled = [&] {
    return std::make_unique<wander::fuzzing::TricklingByteSource>(file, data[0]);
  };
  const std::vector<ReadOutcome> expected = SearchThenLines(whole(), file.size(), sought, false);
  if (SearchThenLines(whole(), file.size(), sought, true) != expected ||
      SearchThenLines(trickled(), file.size(), sought, true) != expected) {
    wander::fuzzing::Fault("SkipFieldsUntil ended otherwise than ReadField until a match");
  }
  return 0;
}
