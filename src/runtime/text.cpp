// The operations on texts: equality, joining, upper-casing, searching and cutting.
#include "runtime/text.hpp"

#include "runtime/errors.hpp"

namespace wander::runtime {

bool TextEquals(const Text& a, const Text& b) {
  return a == b;
}

Text Concat(const Text& a, const Text& b) {
  // Check before joining, so that a text never grows past the limit even for a moment.
  if (a.size() + b.size() > MaxTextLength) {
    RaiseError(ErrorNumber::IllegalFunctionCall, Operation::Concat);
  }
  Text joined;
  joined.reserve(a.size() + b.size());
  joined.append(a);
  joined.append(b);
  return joined;
}

int TextLength(const Text& text) {
  return static_cast<int>(text.size());
}

namespace {

// Only the 26 ASCII letters change; bytes from 80h up are never letters, whatever the locale.
char UpperCaseByte(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : byte;
}

}  // namespace

Text UpperCase(const Text& text) {
  Text upper = text;
  for (char& byte : upper) {
    byte = UpperCaseByte(byte);
  }
  return upper;
}

bool UpperCaseEquals(std::string_view text, std::string_view other) {
  if (text.size() != other.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (UpperCaseByte(text[i]) != other[i]) {
      return false;
    }
  }
  return true;
}

int FindText(const Text& searched, const Text& sought) {
  if (searched.empty()) {
    return 0;
  }
  const std::size_t found = searched.find(sought);
  if (found == Text::npos) {
    return 0;
  }
  return static_cast<int>(found) + 1;
}

Text RightPart(const Text& text, int count) {
  if (count < 0) {
    RaiseError(ErrorNumber::IllegalFunctionCall, Operation::RightPart);
  }
  const auto wanted = static_cast<std::size_t>(count);
  if (wanted >= text.size()) {
    return text;
  }
  return text.substr(text.size() - wanted);
}

Text MiddlePart(const Text& text, int start, int count) {
  if (start < 1 || count < 0) {
    RaiseError(ErrorNumber::IllegalFunctionCall, Operation::MiddlePart);
  }
  const auto first = static_cast<std::size_t>(start - 1);
  if (first >= text.size()) {
    return Text();
  }
  return text.substr(first, static_cast<std::size_t>(count));
}

Text CharFromCode(int code) {
  if (code < 0 || code > 255) {
    RaiseError(ErrorNumber::IllegalFunctionCall, Operation::CharFromCode);
  }
  return Text(1, static_cast<char>(static_cast<unsigned char>(code)));
}

}  // namespace wander::runtime
