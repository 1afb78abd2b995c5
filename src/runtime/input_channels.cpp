// Numbered input channels over text files: fields, numbers, lines and the end test.
#include "runtime/input_channels.hpp"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/channel_bytes.hpp"
#include "runtime/errors.hpp"

namespace wander::runtime {

namespace {

using channel_bytes::CarriageReturn;
using channel_bytes::CtrlZ;
using channel_bytes::FieldStops;
using channel_bytes::LineFeed;
using channel_bytes::LineStops;
using channel_bytes::Nul;
using channel_bytes::NumberStops;
using channel_bytes::PassPlainFields;
using channel_bytes::QuotedStops;
using channel_bytes::StopBytes;
using channel_bytes::TrimmedField;

// One read operation on one channel: the character source and the pieces the readers share.
class Reader {
 public:
  Reader(InputChannels::Channel& channel, Operation operation)
      : channel_(channel), operation_(operation) {}

  // The next character; nothing at the physical end or at a Ctrl-Z, which stays unread.
  std::optional<char> Next() {
    InputChannels::Channel& c = channel_;
    if (!c.dataLeft) {
      return std::nullopt;
    }
    if (c.position == c.count) {
      platform::ReadResult result = c.source->Read(c.buffer);
      if (result.status == platform::ReadStatus::SharingViolation) {
        RaiseError(ErrorNumber::PermissionDenied, operation_);
      }
      if (result.status == platform::ReadStatus::AccessDenied) {
        RaiseError(ErrorNumber::PathFileAccessError, operation_);
      }
      c.bytesBefore += c.count;
      c.count = std::min(result.count, c.buffer.size());
      c.position = 0;
      if (c.count == 0) {
        c.dataLeft = false;
        return std::nullopt;
      }
    }
    std::uint8_t byte = c.buffer[c.position];
    if (byte == CtrlZ) {
      c.dataLeft = false;
      return std::nullopt;
    }
    ++c.position;
    return static_cast<char>(byte);
  }

  // Takes the bytes of the buffer up to the next stop byte into text, as Take would one by one,
  // then gives the next character as Next does. A buffer refilled on the way is not scanned
  // again: its first byte comes back as the character, whether it stops or not. Clears
  // afterLineFeed when a byte was taken.
  std::optional<char> NextAfterRun(Text& text, const StopBytes& stops, bool& afterLineFeed) {
    InputChannels::Channel& c = channel_;
    if (c.dataLeft) {
      const std::uint8_t* from = c.buffer.data() + c.position;
      const std::uint8_t* end = c.buffer.data() + c.count;
      const std::uint8_t* stop = from;
      while (stop != end && !stops[*stop]) {
        ++stop;
      }
      if (stop != from) {
        auto run = static_cast<std::size_t>(stop - from);
        std::size_t room = MaxTextLength - std::min(text.size(), MaxTextLength);
        if (run > room) {
          RaiseError(ErrorNumber::IllegalFunctionCall, operation_);
        }
        text.append(reinterpret_cast<const char*>(from), run);
        c.position += run;
        afterLineFeed = false;
      }
    }
    return Next();
  }

  std::optional<char> NextAfterRun(Text& text, const StopBytes& stops) {
    bool afterLineFeed = false;
    return NextAfterRun(text, stops, afterLineFeed);
  }

  // Puts the character just read back, so that Next yields it again. Only right after a Next
  // that gave a character: that character is still in the buffer, just before the position.
  void PutBack() { --channel_.position; }

  // The first character that is not a space; a read that finds none fails.
  char FirstAfterSpaces() {
    std::optional<char> c = Next();
    while (c == ' ') {
      c = Next();
    }
    if (!c) {
      RaiseError(ErrorNumber::InputPastEndOfFile, operation_);
    }
    return *c;
  }

  // After a CR that ends an item: an LF right behind it belongs to the line end.
  void ConsumeLineFeed() {
    std::optional<char> c = Next();
    if (c && *c != LineFeed) {
      PutBack();
    }
  }

  // After a closing quote or an ending space: spaces, then a comma or a line end belong to the
  // item; any other character is left for the next read.
  void FinishAfterSpaces() {
    std::optional<char> c = Next();
    while (c == ' ') {
      c = Next();
    }
    if (!c || *c == ',') {
      return;
    }
    if (*c == CarriageReturn) {
      ConsumeLineFeed();
      return;
    }
    PutBack();
  }

  // Adds a byte to the text of the item. Texts end at MaxTextLength bytes: the item fails as
  // joining one more piece to its text would, before memory grows any further.
  void Take(Text& text, char byte) const {
    if (text.size() >= MaxTextLength) {
      RaiseError(ErrorNumber::IllegalFunctionCall, operation_);
    }
    text += byte;
  }

 private:
  InputChannels::Channel& channel_;
  Operation operation_;
};

// The content up to the closing quote, commas and line ends included.
Text QuotedField(Reader& reader) {
  Text content;
  for (std::optional<char> c = reader.NextAfterRun(content, QuotedStops); c;
       c = reader.NextAfterRun(content, QuotedStops)) {
    if (*c == '"') {
      reader.FinishAfterSpaces();
      return content;
    }
    if (*c != Nul) {
      reader.Take(content, *c);
    }
  }
  return content;
}

// As TrimmedField, trimmed in place.
Text TrimField(Text taken) {
  std::string_view kept = TrimmedField(taken);
  if (kept.empty()) {
    return {};
  }
  auto start = static_cast<std::size_t>(kept.data() - taken.data());
  taken.erase(start + kept.size());
  taken.erase(0, start);
  return taken;
}

Text UnquotedField(Reader& reader, char first) {
  Text taken;
  bool afterLineFeed = false;
  for (std::optional<char> c = first; c;
       c = reader.NextAfterRun(taken, FieldStops, afterLineFeed)) {
    switch (*c) {
      case ',':
        return TrimField(std::move(taken));
      case CarriageReturn:
        // A CR behind LFs is a stray of a reversed line end, not an end of its own.
        if (afterLineFeed) {
          afterLineFeed = false;
          continue;
        }
        reader.ConsumeLineFeed();
        return TrimField(std::move(taken));
      case LineFeed:
        afterLineFeed = true;
        continue;
      case Nul:
        continue;
      default:
        reader.Take(taken, *c);
        afterLineFeed = false;
    }
  }
  return TrimField(std::move(taken));
}

// The text of a number: up to a space, a comma or a line end; LFs stay in it.
Text NumberText(Reader& reader, char first) {
  Text taken;
  bool afterLineFeed = false;
  for (std::optional<char> c = first; c;
       c = reader.NextAfterRun(taken, NumberStops, afterLineFeed)) {
    switch (*c) {
      case ' ':
        reader.FinishAfterSpaces();
        return taken;
      case ',':
        return taken;
      case CarriageReturn:
        if (afterLineFeed) {
          afterLineFeed = false;
          continue;
        }
        reader.ConsumeLineFeed();
        return taken;
      case LineFeed:
        reader.Take(taken, *c);
        afterLineFeed = true;
        continue;
      case Nul:
        continue;
      default:
        reader.Take(taken, *c);
        afterLineFeed = false;
    }
  }
  return taken;
}

}  // namespace

InputChannels::InputChannels(DosDrive& drive) : drive_(drive) {
}

InputChannels::~InputChannels() = default;

void InputChannels::OpenForInput(const Text& name, int channel) {
  DosPath path = drive_.Resolve(name, Operation::OpenForInput);
  CheckFree(channel, Operation::OpenForInput);
  auto opened = std::make_unique<Channel>();
  opened->source = drive_.OpenPath(std::move(path), Operation::OpenForInput);
  opened->path = drive_.NotedFile();
  channels_[channel] = std::move(opened);
}

void InputChannels::OpenSource(std::unique_ptr<platform::ByteSource> source, int channel) {
  CheckFree(channel, Operation::OpenForInput);
  auto opened = std::make_unique<Channel>();
  opened->source = std::move(source);
  channels_[channel] = std::move(opened);
}

Text InputChannels::ReadField(int channel) {
  Reader reader(OpenChannel(channel, Operation::ReadField), Operation::ReadField);
  char first = reader.FirstAfterSpaces();
  if (first == '"') {
    return QuotedField(reader);
  }
  return UnquotedField(reader, first);
}

void InputChannels::SkipFieldsUntil(int channel, const Text& sought) {
  Channel& c = OpenChannel(channel, Operation::ReadField);
  for (;;) {
    if (PassPlainFields(c, sought)) {
      return;
    }
    if (UpperCaseEquals(ReadField(channel), sought)) {
      return;
    }
  }
}

Single InputChannels::ReadNumber(int channel) {
  Reader reader(OpenChannel(channel, Operation::ReadNumber), Operation::ReadNumber);
  Text text = NumberText(reader, reader.FirstAfterSpaces());
  return StoreNumber(NumericValue(text));
}

Text InputChannels::ReadLine(int channel) {
  Reader reader(OpenChannel(channel, Operation::ReadLine), Operation::ReadLine);
  std::optional<char> c = reader.Next();
  if (!c) {
    RaiseError(ErrorNumber::InputPastEndOfFile, Operation::ReadLine);
  }
  Text line;
  bool afterLineFeed = false;
  for (; c; c = reader.NextAfterRun(line, LineStops, afterLineFeed)) {
    if (*c == CarriageReturn && !afterLineFeed) {
      reader.ConsumeLineFeed();
      return line;
    }
    if (*c == Nul) {
      continue;
    }
    reader.Take(line, *c);
    afterLineFeed = *c == LineFeed;
  }
  return line;
}

std::int16_t InputChannels::AtEndOfFile(int channel) {
  Reader reader(OpenChannel(channel, Operation::AtEndOfFile), Operation::AtEndOfFile);
  if (!reader.Next()) {
    return -1;
  }
  reader.PutBack();
  return 0;
}

std::size_t InputChannels::Offset(int channel) const {
  if (channel < 1 || channel > MaxChannel || channels_[channel] == nullptr) {
    return 0;
  }
  const Channel& c = *channels_[channel];
  return c.bytesBefore + c.position;
}

void InputChannels::CloseChannel(int channel) {
  if (channel < 1 || channel > MaxChannel) {
    return;
  }
  channels_[channel].reset();
}

void InputChannels::CloseAll() {
  for (std::unique_ptr<Channel>& channel : channels_) {
    channel.reset();
  }
}

InputChannels::Channel& InputChannels::OpenChannel(int channel, Operation operation) {
  if (channel < 1 || channel > MaxChannel || channels_[channel] == nullptr) {
    RaiseError(ErrorNumber::BadFileNameOrNumber, operation);
  }
  // Most reads follow a read on the same channel: the file is noted already.
  const std::shared_ptr<const DosPath>& path = channels_[channel]->path;
  if (path && drive_.NotedFile() != path) {
    drive_.NoteFile(path);
  }
  return *channels_[channel];
}

void InputChannels::CheckFree(int channel, Operation operation) const {
  if (channel < 1 || channel > MaxChannel) {
    RaiseError(ErrorNumber::BadFileNameOrNumber, operation);
  }
  if (channels_[channel] != nullptr) {
    RaiseError(ErrorNumber::FileAlreadyOpen, operation);
  }
}

}  // namespace wander::runtime
