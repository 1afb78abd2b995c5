// Loading ".grh" memory-image files into a fresh picture buffer and putting them on the screen.
#include "graphics/graphic_file.hpp"

#include <array>
#include <memory>
#include <new>
#include <vector>

#include "graphics/graphic_format.hpp"
#include "platform/byte_source.hpp"
#include "runtime/errors.hpp"

namespace wander::graphics {

namespace {

using runtime::ErrorNumber;
using runtime::Operation;

// Fills buffer from the file as far as the file goes; returns the number of bytes read. A read
// the host refuses fails, the file closed first.
std::size_t ReadFully(std::unique_ptr<platform::ByteSource>& file, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    platform::ReadResult result = file->Read(buffer.subspan(filled));
    if (result.status == platform::ReadStatus::SharingViolation) {
      file.reset();
      runtime::RaiseError(ErrorNumber::PermissionDenied, Operation::LoadMemoryImage);
    }
    if (result.status == platform::ReadStatus::AccessDenied) {
      file.reset();
      runtime::RaiseError(ErrorNumber::PathFileAccessError, Operation::LoadMemoryImage);
    }
    if (result.count == 0) {
      return filled;
    }
    filled += result.count;
  }
  return filled;
}

[[noreturn]] void FailBadFileMode(std::unique_ptr<platform::ByteSource>& file) {
  file.reset();
  runtime::RaiseError(ErrorNumber::BadFileMode, Operation::LoadMemoryImage);
}

}  // namespace

void LoadMemoryImage(runtime::Machine& machine, const runtime::Text& name,
                     std::span<std::uint8_t> destination) {
  std::unique_ptr<platform::ByteSource> file =
      machine.drive.OpenForReading(name, Operation::LoadMemoryImage);
  // The type byte and the segment and offset the image was saved from are not used.
  std::array<std::uint8_t, MemoryImageHeaderSize> header{};
  if (ReadFully(file, header) < header.size()) {
    FailBadFileMode(file);
  }
  std::size_t payloadLength = ReadPayloadLength(header);
  // A payload larger than the room for it is a file this game cannot have made: it is refused
  // as a malformed graphic file, before a byte of it is read.
  if (payloadLength > destination.size()) {
    FailBadFileMode(file);
  }
  if (ReadFully(file, destination.first(payloadLength)) < payloadLength) {
    FailBadFileMode(file);
  }
}

void DrawGraphic(runtime::Machine& machine, Screen& screen, runtime::Single x, runtime::Single y,
                 runtime::Text& name) {
  runtime::RoutineScope scope(runtime::Routine::DrawGraphic);
  if (runtime::FindText(name, ".") == 0) {
    name = runtime::Concat(name, ".grh");
  }
  // Short payloads rely on the zero fill: the pixels the file does not supply are attribute 0.
  std::vector<std::uint8_t> pictureBuffer;
  try {
    pictureBuffer.assign(PictureBufferSize, 0);
  } catch (const std::bad_alloc&) {
    runtime::RaiseError(ErrorNumber::OutOfMemory, Operation::MakePictureBuffer);
  }
  LoadMemoryImage(machine, name, pictureBuffer);
  screen.PutImage(x, y, pictureBuffer);
}

}  // namespace wander::graphics
