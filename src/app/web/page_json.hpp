// Texts handed to the page as JSON.
#pragma once

#include <string>
#include <string_view>

namespace wander::app::web {

// Appends the text as a JSON string; bytes that are not UTF-8 stay as they are, and the page's
// decoder shows them as replacement characters, as it shows any name.
inline void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char byte : text) {
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += byte;
    } else if (static_cast<unsigned char>(byte) < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[(byte >> 4) & 0xF];
      out += hex[byte & 0xF];
    } else {
      out += byte;
    }
  }
  out += '"';
}

}  // namespace wander::app::web
