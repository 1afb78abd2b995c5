// Parts held in memory: captured or discarded output, a key script, input bytes, a fixed clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/parts.hpp"

namespace wander::platform {

// Keeps everything written.
class CapturedOutput final : public OutputSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }

  std::string text;
};

class DiscardedOutput final : public OutputSink {
 public:
  void Write(std::string_view) override {}
};

// A key script: the keystrokes given, in order, and none after them. With the time each is due
// (milliseconds from the start of the replay, one per key) a backend can play them at their
// pace; Take itself never waits.
class ScriptedKeys final : public KeySource {
 public:
  explicit ScriptedKeys(std::vector<Keystroke> keys = {}, std::vector<std::uint32_t> dueMs = {})
      : keys_(std::move(keys)), dueMs_(std::move(dueMs)) {
    if (dueMs_.size() != keys_.size()) {
      dueMs_.clear();
    }
  }

  // Whether the keys have times to be played at.
  bool Timed() const { return !dueMs_.empty(); }
  // How long after elapsedMs (milliseconds since the replay started) the next key is due: 0
  // when it is due now, or the script has no times; nullopt when no key is left.
  std::optional<std::uint32_t> MsUntilNext(std::uint64_t elapsedMs) const {
    if (!AnyLeft()) {
      return std::nullopt;
    }
    if (!Timed() || dueMs_[next_] <= elapsedMs) {
      return 0;
    }
    return static_cast<std::uint32_t>(dueMs_[next_] - elapsedMs);
  }

  std::optional<Keystroke> Take() override {
    if (!AnyLeft()) {
      return std::nullopt;
    }
    return keys_[next_++];
  }
  bool AnyLeft() const override { return next_ < keys_.size(); }
  // Drops the keystrokes not yet taken.
  void DiscardRest() { next_ = keys_.size(); }

 private:
  std::vector<Keystroke> keys_;
  std::vector<std::uint32_t> dueMs_;
  std::size_t next_ = 0;
};

// Standard input as the console (nothing to read: keys come from a KeySource) or as the given
// bytes of a file or pipe.
class MemoryInput final : public StandardInput {
 public:
  explicit MemoryInput(bool console, std::string bytes = {})
      : console_(console), bytes_(std::move(bytes)) {}

  bool IsConsole() override { return console_; }
  std::optional<std::uint8_t> Read() override {
    if (next_ == bytes_.size()) {
      return std::nullopt;
    }
    return static_cast<std::uint8_t>(bytes_[next_++]);
  }

 private:
  bool console_;
  std::string bytes_;
  std::size_t next_ = 0;
};

// A clock that always reports the same time.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(TimeOfDay at = {12, 0, 0, 0}) : time(at) {}
  TimeOfDay Now() override { return time; }

  TimeOfDay time;
};

}  // namespace wander::platform
