// The command interpreter: the built-in forms of "cd" and "dir" that the game relies on.
#pragma once

#include "runtime/machine.hpp"
#include "runtime/text.hpp"

namespace wander::runtime {

// The longest command line the interpreter takes.
constexpr std::size_t MaxCommandLength = 124;

// Runs one command line on drive C; longer than 124 characters fails with "Illegal function
// call". No host program is ever run. Understood, with the command word in any case:
//   cd [PATH]   changes the current folder of drive C, or prints it without a path;
//   dir [PATTERN] [/b] [/o[:][n|d]]   names the files of a folder that match the pattern;
//   either one followed anywhere by "> FILE", which then receives what it prints.
// Failures print a line and the game goes on: "Invalid directory", "File not found", "Access
// denied", "Invalid switch", "Too many parameters", "Invalid drive specification", and "Bad
// command or file name" for anything else.
void RunShellCommand(Machine& machine, const Text& command);

// What RunShellCommand would write into the redirection target of command (or print, without
// one), with nothing written or printed: the interpreter's messages are left out and the target
// is not touched. For a look at what the game is about to be given. Fails as RunShellCommand.
Text ShellCommandOutput(Machine& machine, const Text& command);

}  // namespace wander::runtime
