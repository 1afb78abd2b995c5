// The two ways a run ends: EndProgram, and the failure report.
#include "runtime/termination.hpp"

#include <cstdio>

namespace wander::runtime {

void EndProgram(EndReason reason) {
  // The throw unwinds to RunSession, which closes the channels and turns the reason into a
  // SessionEnd.
  throw ProgramEnd{reason};
}

std::string FormatReport(const RuntimeError& error) {
  char address[16];
  // Each half is padded to at least four hex digits, so 1Ah and 2Bh give "001A:002B".
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(error.FailingRoutine()),
                static_cast<unsigned>(error.FailingOperation()));
  std::string report = "\r\n";
  report += ErrorMessage(error.Number());
  report += " in module GAME     at address ";
  report += address;
  report += "\r\n";
  return report;
}

int FatalError(Machine& machine, const RuntimeError& error) {
  machine.console.Write(FormatReport(error));
  // Closing comes before the wait for a key, so no channel stays open while the prompt is on the
  // screen.
  machine.channels.CloseAll();
  if (machine.standardInputIsConsole && machine.standardOutputIsConsole) {
    machine.console.Write("\r\nHit any key to return to system");
    machine.platform.WaitForAnyKey();
    machine.console.Write("\r\n");
  }
  return static_cast<int>(error.Number());
}

}  // namespace wander::runtime
