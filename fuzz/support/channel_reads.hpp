// The shared body of the reader fuzz targets: one file read item by item to its end, through a
// whole-buffer source and through one that trickles bytes, which must read the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/byte_source.hpp"
#include "runtime/errors.hpp"
#include "runtime/input_channels.hpp"
#include "support/fuzz_machine.hpp"

namespace wander::fuzzing {

// Bytes held in memory and handed out in short pieces of varying size, as a pipe or a slow
// device may deliver them.
class TricklingByteSource final : public platform::ByteSource {
 public:
  TricklingByteSource(std::string bytes, std::uint8_t seed)
      : bytes_(std::move(bytes)), seed_(seed) {}
  platform::ReadResult Read(std::span<std::uint8_t> buffer) override {
    seed_ = static_cast<std::uint8_t>(seed_ * 37 + 11);
    std::size_t piece = 1 + seed_ % 23;
    std::size_t count = std::min({buffer.size(), piece, bytes_.size() - position_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
    position_ += count;
    return {count, platform::ReadStatus::Ok};
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::uint8_t seed_;
};

// What one read gave: a text, a number, or the failure that ended the file.
using ReadOutcome = std::variant<runtime::Text, runtime::Single, runtime::ErrorNumber>;

// Reads the channel's file to its end with read, testing AtEndOfFile before each item as the
// game's loaders do, and returns every outcome. Checks what must hold for every file: the end
// test gives -1 or 0 only, every item makes progress, no text passes the length limit, and an
// exhausted channel fails every further read with "Input past end of file".
template <typename Read>
std::vector<ReadOutcome> ReadToEnd(std::unique_ptr<platform::ByteSource> source,
                                   std::size_t fileSize, Read read) {
  FuzzMachine fuzz;
  runtime::InputChannels& channels = fuzz.machine.channels;
  channels.OpenSource(std::move(source), 1);
  std::vector<ReadOutcome> outcomes;
  // Each item takes at least one byte of the file, so the loop cannot run longer than this.
  for (std::size_t items = 0;; ++items) {
    if (items > fileSize + 1) {
      Fault("reads went on past the bytes of the file");
    }
    std::int16_t end = channels.AtEndOfFile(1);
    if (end != 0 && end != -1) {
      Fault("AtEndOfFile gave a value other than -1 and 0");
    }
    if (end == -1) {
      break;
    }
    try {
      ReadOutcome outcome = read(channels);
      if (const auto* text = std::get_if<runtime::Text>(&outcome);
          text != nullptr && text->size() > runtime::MaxTextLength) {
        Fault("a read gave a text longer than the limit");
      }
      outcomes.push_back(std::move(outcome));
    } catch (const runtime::RuntimeError& error) {
      outcomes.emplace_back(error.Number());
      return outcomes;
    }
  }
  try {
    read(channels);
    Fault("a read on an exhausted channel succeeded");
  } catch (const runtime::RuntimeError& error) {
    if (error.Number() != runtime::ErrorNumber::InputPastEndOfFile) {
      Fault("a read on an exhausted channel failed with the wrong number");
    }
  }
  return outcomes;
}

// Runs the reads over the input through both sources and compares them. The first byte seeds
// the trickle; the rest is the file. allowed tells the failures a reader may end with.
template <typename Read, typename Allowed>
void FuzzReader(const std::uint8_t* data, std::size_t size, Read read, Allowed allowed) {
  if (size == 0) {
    return;
  }
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<ReadOutcome> whole =
      ReadToEnd(std::make_unique<platform::MemoryByteSource>(file), file.size(), read);
  std::vector<ReadOutcome> trickled =
      ReadToEnd(std::make_unique<TricklingByteSource>(file, data[0]), file.size(), read);
  if (whole != trickled) {
    Fault("the same bytes read differently when delivered in pieces");
  }
  if (!whole.empty()) {
    if (const auto* number = std::get_if<runtime::ErrorNumber>(&whole.back());
        number != nullptr && !allowed(*number)) {
      Fault("a read failed with a number it cannot give");
    }
  }
}

}  // namespace wander::fuzzing
