// Resolution of DOS file names onto drive C: the name rules and their failures.
#include "runtime/dos_names.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/dos_name_rule.hpp"

namespace wander::runtime {

namespace {

using platform::IsFolderSeparator;
using platform::IsForbiddenNameByte;
using platform::IsWildcard;
using platform::MaxBaseLength;
using platform::MaxExtensionLength;
using platform::UpperCaseNameByte;

// The name rule's forbidden bytes as a table, made from the rule at compile time: a name is
// checked byte by byte on every open.
constexpr std::array<bool, 256> ForbiddenNameBytes = [] {
  std::array<bool, 256> forbidden{};
  for (std::size_t byte = 0; byte < forbidden.size(); ++byte) {
    forbidden[byte] = IsForbiddenNameByte(static_cast<char>(byte));
  }
  return forbidden;
}();

bool IsLetter(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// The 8.3 form of one component other than "." and "..", upper-cased; nullopt when it breaks
// the rules. A ninth character before any dot gets a dot in front of it, and characters beyond
// the third after the dot are dropped, but every byte is still checked. Shaped in a buffer of
// the longest 8.3 name, so that the name is made once: this runs on every open.
std::optional<std::string> ShapeComponent(std::string_view raw, bool wildcardsAllowed) {
  if (raw.front() == '.') {
    return std::nullopt;
  }
  char shaped[MaxBaseLength + 1 + MaxExtensionLength];
  std::size_t length = 0;
  bool dotSeen = false;
  std::size_t baseLength = 0;
  std::size_t extensionLength = 0;
  for (char byte : raw) {
    if (ForbiddenNameBytes[static_cast<std::uint8_t>(byte)] ||
        (IsWildcard(byte) && !wildcardsAllowed)) {
      return std::nullopt;
    }
    if (byte == '.') {
      if (dotSeen) {
        return std::nullopt;
      }
      dotSeen = true;
      shaped[length++] = '.';
      continue;
    }
    if (!dotSeen && baseLength == MaxBaseLength) {
      dotSeen = true;
      shaped[length++] = '.';
    }
    if (!dotSeen) {
      ++baseLength;
      shaped[length++] = UpperCaseNameByte(byte);
      continue;
    }
    if (extensionLength < MaxExtensionLength) {
      shaped[length++] = UpperCaseNameByte(byte);
    }
    ++extensionLength;
  }
  // A dot with nothing after it names the file without an extension.
  if (shaped[length - 1] == '.') {
    --length;
  }
  return std::string(shaped, length);
}

DosNameOutcome Failure(ErrorNumber number) {
  return {std::nullopt, number};
}

}  // namespace

std::string DosPath::ToString() const {
  std::string text{drive, ':'};
  if (components.empty()) {
    return text + '\\';
  }
  for (const std::string& component : components) {
    text += '\\';
    text += component;
  }
  return text;
}

DosNameOutcome ParseDosName(const Text& name, const DosPath& currentFolder, LastComponent last) {
  if (name.empty()) {
    return Failure(ErrorNumber::BadFileNameOrNumber);
  }
  std::string_view rest = name;
  DosPath path;
  path.drive = currentFolder.drive;
  if (rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0])) {
    path.drive = UpperCaseNameByte(rest[0]);
    rest.remove_prefix(2);
  }
  // Only drive C keeps a current folder; every other drive is at its root. Room for a few
  // components more is made at once.
  path.components.reserve(currentFolder.components.size() + 4);
  if ((rest.empty() || !IsFolderSeparator(rest.front())) && path.drive == currentFolder.drive) {
    path.components.assign(currentFolder.components.begin(), currentFolder.components.end());
  }

  // The components as written, one after the other; empty ones (doubled or trailing
  // separators) are skipped.
  auto nextComponent = [](std::string_view& from) {
    while (!from.empty() && IsFolderSeparator(from.front())) {
      from.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < from.size() && !IsFolderSeparator(from[end])) {
      ++end;
    }
    std::string_view component = from.substr(0, end);
    from.remove_prefix(end);
    return component;
  };
  for (std::string_view raw = nextComponent(rest); !raw.empty();) {
    std::string_view following = nextComponent(rest);
    if (raw == "..") {
      if (path.components.empty()) {
        return Failure(ErrorNumber::BadFileName);
      }
      path.components.pop_back();
    } else if (raw != ".") {
      bool isLast = following.empty();
      std::optional<std::string> shaped =
          ShapeComponent(raw, !isLast || last == LastComponent::Wildcards);
      if (!shaped) {
        return Failure(ErrorNumber::BadFileName);
      }
      path.components.push_back(std::move(*shaped));
    }
    raw = following;
  }
  // The length of the name as ToString writes it: drive, colon, and a backslash before each
  // component (one for the root).
  std::size_t length = path.components.empty() ? 3 : 2;
  for (const std::string& component : path.components) {
    length += 1 + component.size();
  }
  if (length > MaxResolvedNameLength) {
    return Failure(ErrorNumber::BadFileName);
  }
  return {std::move(path)};
}

DosPath ResolveDosName(const Text& name, const DosPath& currentFolder, Operation operation) {
  DosNameOutcome outcome = ParseDosName(name, currentFolder);
  if (!outcome.path) {
    RaiseError(outcome.failure, operation);
  }
  return std::move(*outcome.path);
}

}  // namespace wander::runtime
