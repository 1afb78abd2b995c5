// A source of file bytes under the readers: a host file, or memory in tests and fuzzing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace wander::platform {

enum class ReadStatus {
  Ok,                // bytes were delivered, or none at the physical end of the file
  SharingViolation,  // the host refused the read because another holds a lock
  AccessDenied,      // the host refused the read for any other reason
};

struct ReadResult {
  std::size_t count = 0;  // bytes delivered; 0 with ReadStatus::Ok is the physical end
  ReadStatus status = ReadStatus::Ok;
};

// Sequential reading from the start; closed when destroyed.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to buffer.size() bytes at the current position and advances past them.
  virtual ReadResult Read(std::span<std::uint8_t> buffer) = 0;
};

// Bytes held in memory.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  ReadResult Read(std::span<std::uint8_t> buffer) override {
    std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
    for (std::size_t i = 0; i < count; ++i) {
      buffer[i] = static_cast<std::uint8_t>(bytes_[position_ + i]);
    }
    position_ += count;
    return {count, ReadStatus::Ok};
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace wander::platform
