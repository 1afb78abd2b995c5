// Loading ".grh" memory-image files into the picture buffer and putting them on the screen.
#include "graphics/graphic_file.hpp"

#include <algorithm>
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

[[noreturn]] void FailBadFileMode(std::unique_ptr<platform::ByteSource>& file) {
  file.reset();
  runtime::RaiseError(ErrorNumber::BadFileMode, Operation::LoadMemoryImage);
}

// Reads a memory-image file into an area: the header, then the payload in the room after it.
// The whole file is asked for in one read, so that a file that fits comes in one call to the
// host; bytes a read brings beyond the payload are not part of it. touched counts the bytes of
// the room after the header that the reads have written, the payload's and any beyond it, at
// every moment, failures included, so that the owner of the area knows what to clear.
class ImageReader {
 public:
  ImageReader(std::span<std::uint8_t> area, std::size_t& touched)
      : area_(area), touched_(touched) {}

  // Reads the named file. Name rules and open failures as for text files; a short file, or a
  // payload longer than the room after the header, fails with "Bad file mode"; a read the host
  // refuses fails by its kind; the file is closed first in each case. Returns the payload.
  std::span<std::uint8_t> Load(runtime::Machine& machine, const runtime::Text& name) {
    std::unique_ptr<platform::ByteSource> file =
        machine.drive.OpenForReading(name, Operation::LoadMemoryImage);
    if (FillTo(file, MemoryImageHeaderSize) < MemoryImageHeaderSize) {
      FailBadFileMode(file);
    }
    // The type byte and the segment and offset the image was saved from are not used.
    std::size_t payloadLength = ReadPayloadLength(area_);
    // A payload larger than the room for it is a file this game cannot have made: it is refused
    // as a malformed graphic file.
    if (payloadLength > area_.size() - MemoryImageHeaderSize) {
      FailBadFileMode(file);
    }
    if (FillTo(file, MemoryImageHeaderSize + payloadLength) <
        MemoryImageHeaderSize + payloadLength) {
      FailBadFileMode(file);
    }
    return area_.subspan(MemoryImageHeaderSize, payloadLength);
  }

 private:
  // Reads into the rest of the area until it holds at least wanted bytes or the file ends;
  // returns the count it holds. A read the host refuses fails, the file closed first.
  std::size_t FillTo(std::unique_ptr<platform::ByteSource>& file, std::size_t wanted) {
    while (filled_ < wanted) {
      platform::ReadResult result = file->Read(area_.subspan(filled_));
      if (result.status == platform::ReadStatus::SharingViolation) {
        file.reset();
        runtime::RaiseError(ErrorNumber::PermissionDenied, Operation::LoadMemoryImage);
      }
      if (result.status == platform::ReadStatus::AccessDenied) {
        file.reset();
        runtime::RaiseError(ErrorNumber::PathFileAccessError, Operation::LoadMemoryImage);
      }
      if (result.count == 0) {
        break;
      }
      filled_ += std::min(result.count, area_.size() - filled_);
      if (filled_ > MemoryImageHeaderSize) {
        touched_ = std::max(touched_, filled_ - MemoryImageHeaderSize);
      }
    }
    return filled_;
  }

  std::span<std::uint8_t> area_;
  std::size_t& touched_;
  std::size_t filled_ = 0;
};

// The picture buffer DrawGraphic loads into, made once and used by every draw. It holds the
// file's header in front of the picture, so that a file comes in with one read. Every byte of
// the picture past the part that loads have written is zero, as in a freshly zeroed buffer, so
// only that part is cleared for the next picture.
class PictureBuffer {
 public:
  // Loads the named file and gives the picture: the payload, then zeros to the end of the
  // buffer. Fails as ImageReader::Load does.
  std::span<const std::uint8_t> Load(runtime::Machine& machine, const runtime::Text& name) {
    std::span<std::uint8_t> payload = ImageReader(bytes_, written_).Load(machine, name);
    std::span<std::uint8_t> picture = std::span<std::uint8_t>(bytes_).subspan(MemoryImageHeaderSize);
    if (written_ > payload.size()) {
      std::fill(picture.begin() + static_cast<std::ptrdiff_t>(payload.size()),
                picture.begin() + static_cast<std::ptrdiff_t>(written_), 0);
    }
    written_ = payload.size();
    return picture;
  }

 private:
  std::array<std::uint8_t, MemoryImageHeaderSize + PictureBufferSize> bytes_{};
  std::size_t written_ = 0;  // picture bytes from the start that may be other than zero
};

PictureBuffer& ThePictureBuffer() {
  thread_local std::unique_ptr<PictureBuffer> buffer;
  if (buffer == nullptr) {
    try {
      buffer = std::make_unique<PictureBuffer>();
    } catch (const std::bad_alloc&) {
      runtime::RaiseError(ErrorNumber::OutOfMemory, Operation::MakePictureBuffer);
    }
  }
  return *buffer;
}

}  // namespace

void LoadMemoryImage(runtime::Machine& machine, const runtime::Text& name,
                     std::span<std::uint8_t> destination) {
  std::vector<std::uint8_t> area(MemoryImageHeaderSize + destination.size());
  std::size_t touched = 0;
  std::span<const std::uint8_t> payload = ImageReader(area, touched).Load(machine, name);
  std::copy(payload.begin(), payload.end(), destination.begin());
}

void DrawGraphic(runtime::Machine& machine, Screen& screen, runtime::Single x, runtime::Single y,
                 runtime::Text& name) {
  runtime::RoutineScope scope(runtime::Routine::DrawGraphic);
  if (runtime::FindText(name, ".") == 0) {
    name = runtime::Concat(name, ".grh");
  }
  // Short payloads rely on the zero fill: the pixels the file does not supply are attribute 0.
  std::span<const std::uint8_t> picture = ThePictureBuffer().Load(machine, name);
  screen.PutImage(x, y, picture);
}

}  // namespace wander::graphics
