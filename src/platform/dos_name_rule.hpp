// The 8.3 rule of DOS names: the bytes a name may hold and the lengths of its two parts.
#pragma once

#include <cstddef>
#include <string_view>

namespace wander::platform {

// At most eight characters before the dot of a name and three after it.
constexpr std::size_t MaxBaseLength = 8;
constexpr std::size_t MaxExtensionLength = 3;

// Bytes that no DOS name may hold: control bytes, the double quote and "+,:;<=>[]|". A drive
// colon has been taken off before this is asked.
constexpr bool IsForbiddenNameByte(char byte) {
  return static_cast<unsigned char>(byte) < 0x20 || byte == '"' ||
         std::string_view("+,:;<=>[]|").find(byte) != std::string_view::npos;
}

constexpr bool IsWildcard(char byte) {
  return byte == '*' || byte == '?';
}

constexpr bool IsFolderSeparator(char byte) {
  return byte == '\\' || byte == '/';
}

// Names are case-insensitive for the ASCII letters only.
constexpr char UpperCaseNameByte(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Whether a host name is an 8.3 name that the name rules leave as it is (apart from letter
// case): one to eight bytes, optionally a dot and one to three bytes; no blank, forbidden byte,
// wildcard or separator. Only such host names are visible on drive C.
constexpr bool IsVisibleDosName(std::string_view hostName) {
  auto isNameByte = [](char byte) {
    return byte != ' ' && byte != '.' && !IsForbiddenNameByte(byte) && !IsWildcard(byte) &&
           !IsFolderSeparator(byte);
  };
  auto allNameBytes = [&](std::string_view part) {
    for (char byte : part) {
      if (!isNameByte(byte)) {
        return false;
      }
    }
    return true;
  };
  std::size_t dot = hostName.find('.');
  std::string_view base = hostName.substr(0, dot);
  if (base.empty() || base.size() > MaxBaseLength || !allNameBytes(base)) {
    return false;
  }
  if (dot == std::string_view::npos) {
    return true;
  }
  std::string_view extension = hostName.substr(dot + 1);
  return !extension.empty() && extension.size() <= MaxExtensionLength && allNameBytes(extension);
}

}  // namespace wander::platform
