// Key scripts: keystrokes written by name, as "up,up,left,x,esc".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace wander::platform {

// Parses names separated by commas or spaces: up down left right esc enter space tab backspace
// f1..f12, a single printable character other than comma and space, chr:N (an ordinary key of
// character code N, 1..255) and ext:N (an extended key of scan code N, 0..255). A bad name is
// the problem.
Result<std::vector<Keystroke>> ParseKeyList(std::string_view list);

// A name of the list above that gives the game the same key as keystroke: the arrow, Esc or
// function key's name, the character itself, else chr:N or ext:N.
std::string KeyName(Keystroke keystroke);

}  // namespace wander::platform
