// Texts: byte strings of 0 to 32767 bytes with value semantics, and the operations on them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wander::runtime {

using Text = std::string;

constexpr std::size_t MaxTextLength = 32767;

// True when both texts hold the same bytes; case and blanks count.
bool TextEquals(const Text& a, const Text& b);
// a followed by b; fails with "Illegal function call" beyond MaxTextLength bytes.
Text Concat(const Text& a, const Text& b);
// The number of bytes of the text.
int TextLength(const Text& text);
// The text with a..z replaced by A..Z; every other byte unchanged.
Text UpperCase(const Text& text);
// TextEquals(UpperCase(text), other), without making the upper-cased copy.
bool UpperCaseEquals(std::string_view text, std::string_view other);
// 1-based position of the first occurrence of sought in searched; 0 when there is none or
// searched is empty; 1 when sought is empty and searched is not.
int FindText(const Text& searched, const Text& sought);
// The last count bytes (all of them when count is at least the length); a negative count fails
// with "Illegal function call".
Text RightPart(const Text& text, int count);
// At most count bytes from the 1-based start on; start below 1 or a negative count fails with
// "Illegal function call".
Text MiddlePart(const Text& text, int start, int count);
// The one-byte text of a code 0..255; any other code fails with "Illegal function call".
Text CharFromCode(int code);

}  // namespace wander::runtime
