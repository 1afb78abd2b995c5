// Where a map's section lies in "portal.dat", found with the game's readers as LoadPortals
// reads the file.
#pragma once

#include <optional>
#include <vector>

#include "runtime/errors.hpp"
#include "runtime/machine.hpp"
#include "runtime/text.hpp"

namespace wander::tools {

struct SectionPlace {
  std::optional<runtime::RuntimeError> openFailure;  // "portal.dat" cannot be opened
  bool found = false;       // a header field "//" + name, letter case ignored
  bool terminated = false;  // a line holding "\\" follows the header
  int headerLine = 0;       // line of the file where the header ends (lines from 1)
  int firstBodyLine = 0;    // line of the first body line; 0 when not found
  int terminatorLine = 0;
  std::vector<runtime::Text> body;  // the body lines, up to the terminator or the end
};

// Reads "portal.dat" on channel 1 as LoadPortals does, for the map of the given name, and says
// where its section lies. Lines are counted as the game's line reader ends them (CR LF, or CR
// alone). Leaves channel 1 closed.
SectionPlace LocateSection(runtime::Machine& machine, const runtime::Text& name);

}  // namespace wander::tools
