// The two ways a run ends: EndProgram, and the failure report.
#pragma once

#include <string>

#include "runtime/errors.hpp"
#include "runtime/machine.hpp"

namespace wander::runtime {

enum class EndReason {
  Esc,         // the player pressed Esc
  EndOfInput,  // redirected input or the key script ran out, the window was closed
};

// Thrown by EndProgram; caught once, at the top of the program.
struct ProgramEnd {
  EndReason reason = EndReason::Esc;
};

// Ends the program normally.
[[noreturn]] void EndProgram(EndReason reason);

// The report line of a failure, exactly: CR LF, message, " in module GAME     at address
// SSSS:OOOO", CR LF. The address is the routine (segment) and the operation (offset).
std::string FormatReport(const RuntimeError& error);

// Writes the report to the console, closes every file and, when standard input and output are
// both the console, prompts "Hit any key to return to system" and waits for a key. Returns the
// exit status: the error number.
int FatalError(Machine& machine, const RuntimeError& error);

}  // namespace wander::runtime
