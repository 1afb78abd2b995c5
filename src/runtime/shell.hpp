// The command interpreter: the built-in forms of "cd" and "dir" that the game relies on.
#pragma once

#include "runtime/machine.hpp"
#include "runtime/text.hpp"

namespace wander::runtime {

// Runs one command line; longer than 124 characters fails with "Illegal function call".
// "cd PATH" changes the current folder of drive C; "dir PATTERN [/b] [/o[d]] [> FILE]" writes
// the matching file names. Anything else prints "Bad command or file name"; the game goes on.
void RunShellCommand(Machine& machine, const Text& command);

}  // namespace wander::runtime
