// Where a map's section lies in "portal.dat".
#include "portal_sections.hpp"

#include "world/portal_table.hpp"

namespace wander::tools {

namespace {

using world::PortalChannel;

// The lines from the channel's position to the end of the file.
std::vector<runtime::Text> RemainingLines(runtime::InputChannels& channels) {
  std::vector<runtime::Text> lines;
  try {
    while (channels.AtEndOfFile(PortalChannel) != -1) {
      lines.push_back(channels.ReadLine(PortalChannel));
    }
  } catch (const runtime::RuntimeError&) {
    // A line longer than a text can hold: the lines read so far are all there is to place.
  }
  return lines;
}

}  // namespace

SectionPlace LocateSection(runtime::Machine& machine, const runtime::Text& name) {
  runtime::RoutineScope scope(runtime::Routine::LoadPortals);
  runtime::InputChannels& channels = machine.channels;
  SectionPlace place;
  channels.CloseChannel(PortalChannel);
  try {
    channels.OpenForInput("portal.dat", PortalChannel);
  } catch (const runtime::RuntimeError& failure) {
    place.openFailure = failure;
    return place;
  }
  auto totalLines = static_cast<int>(RemainingLines(channels).size());
  channels.CloseChannel(PortalChannel);

  channels.OpenForInput("portal.dat", PortalChannel);
  const runtime::Text header = runtime::Concat("//", runtime::UpperCase(name));
  try {
    while (!place.found) {
      place.found =
          runtime::TextEquals(runtime::UpperCase(channels.ReadField(PortalChannel)), header);
    }
  } catch (const runtime::RuntimeError&) {
    // The search ran off the end of the file: there is no section.
  }
  if (!place.found) {
    channels.CloseChannel(PortalChannel);
    return place;
  }
  // The lines after the header are the last ones of the file: counting them from the end places
  // the header, whatever the fields before it were like.
  std::vector<runtime::Text> rest = RemainingLines(channels);
  channels.CloseChannel(PortalChannel);
  place.firstBodyLine = totalLines - static_cast<int>(rest.size()) + 1;
  place.headerLine = place.firstBodyLine - 1;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (runtime::FindText(rest[i], "\\\\") > 0) {
      place.terminated = true;
      place.terminatorLine = place.firstBodyLine + static_cast<int>(i);
      break;
    }
    place.body.push_back(rest[i]);
  }
  return place;
}

}  // namespace wander::tools
