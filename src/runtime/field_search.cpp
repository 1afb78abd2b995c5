// The portal table's header search over the channel buffer: the plain stretch of fields found a
// block at a time, and only the fields that can match compared where they lie.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "runtime/channel_bytes.hpp"
#include "runtime/text.hpp"

namespace wander::runtime::channel_bytes {

namespace {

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

}  // namespace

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

}  // namespace wander::runtime::channel_bytes
