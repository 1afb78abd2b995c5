// Numbered input channels over text files: fields, numbers, lines and the end test.
#include "runtime/input_channels.hpp"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/errors.hpp"

namespace wander::runtime {

struct InputChannels::Channel {
  std::unique_ptr<platform::ByteSource> source;
  std::shared_ptr<const DosPath> path;  // the file's resolved name, when it came from the drive
  std::array<std::uint8_t, ChannelBufferSize> buffer{};
  std::size_t count = 0;     // bytes the buffer holds
  std::size_t position = 0;  // the next byte to take from the buffer
  // Set at open; cleared for good by the physical end of the file or a Ctrl-Z.
  bool dataLeft = true;
};

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char Nul = '\0';
constexpr std::uint8_t CtrlZ = 0x1A;

// The bytes that a reader must look at one by one; every other byte is taken into its text as
// it stands. Ctrl-Z is always among them, for it ends the data.
class StopBytes {
 public:
  constexpr explicit StopBytes(std::string_view bytes) {
    stops_[CtrlZ] = true;
    for (char byte : bytes) {
      stops_[static_cast<std::uint8_t>(byte)] = true;
    }
  }
  constexpr bool operator[](std::uint8_t byte) const { return stops_[byte]; }

 private:
  std::array<bool, 256> stops_{};
};

constexpr StopBytes QuotedStops{std::string_view("\"\0", 2)};
constexpr StopBytes FieldStops{std::string_view(",\r\n\0", 4)};
constexpr StopBytes NumberStops{std::string_view(" ,\r\n\0", 5)};
constexpr StopBytes LineStops{std::string_view("\r\n\0", 3)};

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

// Leading tabs and spaces and trailing spaces go; trailing tabs stay.
std::string_view TrimmedField(std::string_view taken) {
  std::size_t start = 0;
  while (start < taken.size() && (taken[start] == ' ' || taken[start] == '\t')) {
    ++start;
  }
  std::size_t end = taken.size();
  while (end > start && taken[end - 1] == ' ') {
    --end;
  }
  return taken.substr(start, end - start);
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

// A field ends at one of these bytes in a plain stretch (an LF only right behind a CR).
bool EndsField(char byte) {
  return byte == ',' || byte == CarriageReturn || byte == LineFeed;
}

bool IsBlank(char byte) {
  return byte == ' ' || byte == '\t';
}

// Whether a byte ends a plain stretch: a quote, NUL, Ctrl-Z, or an LF whose byte before is no CR.
bool StopsStretch(std::uint8_t byte, std::uint8_t before) {
  return byte == '"' || byte == Nul || byte == CtrlZ || (byte == LineFeed && before != '\r');
}

constexpr std::size_t StretchBlock = 64;

// Whether one of the StretchBlock bytes from block stops a stretch; the byte before block must be
// readable. Written without a branch, so that the compiler tests many bytes at once.
bool BlockStopsStretch(const std::uint8_t* block) {
  const std::uint8_t* before = block - 1;
  std::uint8_t stops = 0;
  for (std::size_t k = 0; k < StretchBlock; ++k) {
    const std::uint8_t byte = block[k];
    stops |= static_cast<std::uint8_t>((byte == '"') | (byte == Nul) | (byte == CtrlZ) |
                                       ((byte == LineFeed) & (before[k] != '\r')));
  }
  return stops != 0;
}

// The first byte of [from, to) that stops a stretch, or to; the byte before from is readable.
std::size_t FirstStretchStop(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
  while (from < to && !StopsStretch(bytes[from], bytes[from - 1])) {
    ++from;
  }
  return from;
}

// The end of the plain stretch that starts at a field boundary at: the first quote, NUL, Ctrl-Z
// or LF that does not stand right behind a CR of the stretch, or the end of the buffer. Within
// the stretch every comma and CR ends a field, as ReadField would end it.
std::size_t PlainStretchEnd(const std::uint8_t* bytes, std::size_t at, std::size_t count) {
  if (at == count || StopsStretch(bytes[at], 0)) {
    return at;
  }
  std::size_t i = at + 1;
  for (; i + StretchBlock <= count; i += StretchBlock) {
    if (BlockStopsStretch(bytes + i)) {
      return FirstStretchStop(bytes, i, i + StretchBlock);
    }
  }
  // The rest is shorter than a block: the last whole block of the stretch covers it.
  if (i < count && count - at > StretchBlock) {
    return BlockStopsStretch(bytes + count - StretchBlock) ? FirstStretchStop(bytes, i, count)
                                                           : count;
  }
  return FirstStretchStop(bytes, i, count);
}

// Passes over the fields the buffer holds whole that are plain: unquoted, without LF or NUL, and
// ended by a comma or by a CR whose next byte is in the buffer too. These read as ReadField
// reads them, so they are compared where they lie. Stops at a field whose UpperCase equals
// sought (true, the field consumed) or before the first field it cannot pass this way (false).
// This one looks at every field; PassPlainFields below only at those that can match.
bool PassPlainFieldsOneByOne(InputChannels::Channel& c, std::string_view sought) {
  const auto* bytes = reinterpret_cast<const char*>(c.buffer.data());
  std::size_t at = c.position;
  for (;;) {
    // The spaces before a field are skipped whatever follows them.
    while (at < c.count && bytes[at] == ' ') {
      ++at;
    }
    c.position = at;
    if (at == c.count || bytes[at] == '"') {
      return false;
    }
    std::size_t end = at;
    while (end < c.count && !FieldStops[static_cast<std::uint8_t>(bytes[end])]) {
      ++end;
    }
    if (end == c.count || (bytes[end] != ',' && bytes[end] != CarriageReturn)) {
      return false;
    }
    std::size_t next = end + 1;
    if (bytes[end] == CarriageReturn) {
      if (next == c.count) {
        return false;
      }
      next += bytes[next] == LineFeed ? 1 : 0;
    }
    at = next;
    if (UpperCaseEquals(TrimmedField(std::string_view(bytes + c.position, end - c.position)),
                        sought)) {
      c.position = at;
      return true;
    }
  }
}

// As PassPlainFieldsOneByOne, for a sought text whose first byte only matches itself: the plain
// stretch is found first, then only the fields that begin with that byte are compared, and the
// search stops at the start of the last field the stretch does not hold whole.
bool PassPlainFields(InputChannels::Channel& c, std::string_view sought) {
  if (!c.dataLeft) {
    return false;
  }
  // A letter is matched by both its cases; a blank or a stop byte never begins a field.
  const char lead = sought.empty() ? ' ' : sought.front();
  if (sought.empty() || IsBlank(lead) || lead == '"' ||
      FieldStops[static_cast<std::uint8_t>(lead)] || (lead >= 'A' && lead <= 'Z')) {
    return PassPlainFieldsOneByOne(c, sought);
  }
  const auto* bytes = reinterpret_cast<const char*>(c.buffer.data());
  const std::size_t end = PlainStretchEnd(c.buffer.data(), c.position, c.count);
  // A field passes when its end lies in the stretch and, for a CR, the byte after it in the
  // buffer, which tells whether an LF belongs to the line end.
  auto fieldEnd = [&](std::size_t from) -> std::optional<std::size_t> {
    while (from < end && bytes[from] != ',' && bytes[from] != CarriageReturn) {
      ++from;
    }
    if (from == end || (bytes[from] == CarriageReturn && from + 1 == c.count)) {
      return std::nullopt;
    }
    return from;
  };
  std::size_t from = c.position;  // a field boundary
  for (;;) {
    const void* hit = std::memchr(bytes + from, lead, end - from);
    if (hit == nullptr) {
      break;
    }
    const auto candidate = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
    std::size_t start = candidate;
    while (start > from && !EndsField(bytes[start - 1])) {
      --start;
    }
    const std::optional<std::size_t> last = fieldEnd(candidate);
    if (!last) {
      c.position = start;
      return false;
    }
    std::size_t next = *last + 1;
    if (bytes[*last] == CarriageReturn && bytes[next] == LineFeed) {
      ++next;
    }
    const std::string_view field(bytes + start, *last - start);
    if (field.find_first_not_of(" \t") == candidate - start &&
        UpperCaseEquals(TrimmedField(field), sought)) {
      c.position = next;
      return true;
    }
    from = next;
  }
  // No field of the stretch matches: the search goes on from the first field it cannot pass.
  std::size_t start = end;
  while (start > from && !EndsField(bytes[start - 1])) {
    --start;
  }
  if (start > from && start == c.count && bytes[start - 1] == CarriageReturn) {
    // A CR at the very end of the buffer does not end its field yet: an LF may follow it.
    --start;
    while (start > from && !EndsField(bytes[start - 1])) {
      --start;
    }
  }
  c.position = start;
  return false;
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
  DosPath path = ResolveDosName(name, drive_.CurrentFolder(), Operation::OpenForInput);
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
