// What the preview shows: the game's own drawing, the overlay, or the failure.
#include "preview_frame.hpp"

#include <algorithm>
#include <cmath>

#include "check/check.hpp"
#include "graphics/console_font.hpp"
#include "scanned_portals.hpp"
#include "tool_session.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"

namespace wander::tools::preview {

namespace fs = std::filesystem;

namespace {

// Builds the 256-colour screens that the preview shows. Composing a frame runs the game's start-up
// and map loading in a fresh session, copies the resulting screen and, if asked, draws blocking
// cells and portals over the copy. When the game throws, the world is checked instead, and its
// errors join the game's report on a text screen drawn with the console font. Box and text drawing
// all end in one clipped pixel write. The list of maps comes from the session's drive C, not from
// the game's state.
constexpr int Columns = platform::ScreenWidth / graphics::GlyphSize;  // 40 characters a line

// Drops anything off the screen, so the box and text helpers can be given positions that hang over
// an edge without checking them first.
void SetPixel(platform::VideoMemory& screen, int x, int y, std::uint8_t attribute) {
  if (x >= 0 && x < platform::ScreenWidth && y >= 0 && y < platform::ScreenHeight) {
    screen.frameBuffer[static_cast<std::size_t>(y * platform::ScreenWidth + x)] = attribute;
  }
}

void FillBox(platform::VideoMemory& screen, int x, int y, int width, int height,
             std::uint8_t attribute) {
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) {
      SetPixel(screen, col, row, attribute);
    }
  }
}

void FrameBox(platform::VideoMemory& screen, int x, int y, int width, int height, int thickness,
              std::uint8_t attribute) {
  FillBox(screen, x, y, width, thickness, attribute);
  FillBox(screen, x, y + height - thickness, width, thickness, attribute);
  FillBox(screen, x, y, thickness, height, attribute);
  FillBox(screen, x + width - thickness, y, thickness, height, attribute);
}

void DrawText(platform::VideoMemory& screen, int x, int y, std::string_view text,
              std::uint8_t attribute) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const graphics::Glyph& glyph = graphics::GlyphOf(static_cast<std::uint8_t>(text[k]));
    for (int row = 0; row < graphics::GlyphSize; ++row) {
      for (int col = 0; col < graphics::GlyphSize; ++col) {
        // The top bit of a glyph row is its leftmost pixel. Clear bits write nothing, so the
        // background shows through unless the caller fills a box first.
        if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> col)) != 0) {
          SetPixel(screen, x + static_cast<int>(k) * graphics::GlyphSize + col, y + row, attribute);
        }
      }
    }
  }
}

// The attribute whose colour in the DAC is nearest to the 6-bit colour.
std::uint8_t Nearest(const platform::VideoMemory& screen, int red, int green, int blue) {
  int best = 0;
  // Negative means nothing compared yet, so attribute 0 is taken first. The strict comparison
  // below then keeps the lowest attribute among equally near ones.
  int bestDistance = -1;
  for (int n = 0; n < 256; ++n) {
    // Each attribute owns three registers in a row, red, green and blue: attribute 12 uses 36, 37
    // and 38.
    int dr = screen.dacRegisters[static_cast<std::size_t>(n * 3)] - red;
    int dg = screen.dacRegisters[static_cast<std::size_t>(n * 3 + 1)] - green;
    int db = screen.dacRegisters[static_cast<std::size_t>(n * 3 + 2)] - blue;
    int distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = n;
      bestDistance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// The portals of the current map as the game's scan takes them, on the cells they stand on.
struct OverlayPortal {
  int row = 0;
  int col = 0;
  std::string destination;
};

std::vector<OverlayPortal> PortalsOf(const world::GameState& state) {
  std::vector<OverlayPortal> portals;
  for (int index : ScannedPortalRecords(state)) {
    world::PortalFields fields = world::ReadPortalFields(state, index);
    double row = runtime::NumericValue(fields.row);
    double col = runtime::NumericValue(fields.column);
    // One row or column beyond the grid is kept, since a step off the edge gets there. Fractions
    // and anything farther out are dropped, which also makes the casts below exact.
    if (row != std::floor(row) || col != std::floor(col) || row < -1 || row > world::MapRows ||
        col < -1 || col > world::MapColumns) {
      continue;  // no cell a step can reach
    }
    portals.push_back({static_cast<int>(row), static_cast<int>(col), fields.destination});
  }
  return portals;
}

void DrawOverlay(platform::VideoMemory& screen, const world::GameState& state) {
  // The map's palette decides what the 256 attributes look like, so the overlay searches it for
  // the closest colours instead of using fixed numbers, and its red may be only roughly red.
  const std::uint8_t red = Nearest(screen, 63, 0, 0);
  const std::uint8_t yellow = Nearest(screen, 63, 63, 0);
  const std::uint8_t black = Nearest(screen, 0, 0, 0);
  const int size = world::TileSize;
  for (int cell = 0; cell < world::MapCellCount; ++cell) {
    // The game's cell table counts from 1 while this loop counts from 0, hence the added one.
    // Below, the remainder by the column count gives the column and the quotient gives the row.
    int number = world::TileNumberOf(*state.mapCells.At(cell + 1));
    const runtime::Single* blocking = state.tileBlocking.At(number);
    // A tile number with no entry in the blocking table counts as free.
    if (blocking != nullptr && *blocking == 1) {
      FrameBox(screen, cell % world::MapColumns * size + 1, cell / world::MapColumns * size + 1,
               size - 2, size - 2, 1, red);
    }
  }
  // Points into the list the loop runs over, which lives until the loop ends.
  const OverlayPortal* previous = nullptr;
  for (const OverlayPortal& portal : PortalsOf(state)) {
    // The cell on the screen, or a bar along the edge for a cell just off the grid.
    int x = std::clamp(portal.col, 0, world::MapColumns - 1) * size;
    int y = std::clamp(portal.row, 0, world::MapRows - 1) * size;
    int width = size;
    int height = size;
    if (portal.row < 0) {
      height = 3;
    } else if (portal.row >= world::MapRows) {
      // Cells below the grid use the strip between the last map row and the bottom of the screen.
      // The bars of the other three edges are 3 pixels thick and lie along the screen's border.
      y = world::MapRows * size;
      height = platform::ScreenHeight - y;
    }
    if (portal.col < 0) {
      width = 3;
    } else if (portal.col >= world::MapColumns) {
      x = platform::ScreenWidth - 3;
      width = 3;
    }
    if (width == size && height == size) {
      FrameBox(screen, x, y, width, height, 2, yellow);
    } else {
      FillBox(screen, x, y, width, height, yellow);
    }
    // A run of portals to the same map along a row or column gets one label.
    bool continues =
        previous != nullptr && previous->destination == portal.destination &&
        std::abs(previous->row - portal.row) + std::abs(previous->col - portal.col) == 1;
    // Updated before the skip, so each portal is compared with the one just before it and a run
    // can go on for any length. Portals at (0,4), (0,5) and (0,6) to one map share a label; (0,4)
    // followed by (1,5) differs by 2 and gets two.
    previous = &portal;
    if (continues) {
      continue;
    }
    std::string label = portal.destination.empty() ? "(same)" : portal.destination;
    int labelWidth = static_cast<int>(label.size()) * graphics::GlyphSize;
    // Labels stand inside the screen, clear of the bars of the side edges.
    int labelX = std::clamp(x + 2, 4, platform::ScreenWidth - 4 - labelWidth);
    int labelY = portal.row >= world::MapRows ? world::MapRows * size
                                              : std::clamp(y + 4, 0, platform::ScreenHeight - 8);
    // The black backing is a pixel wider than the text on both sides, which keeps the label
    // readable over the map's tiles.
    FillBox(screen, labelX - 1, labelY, labelWidth + 2, graphics::GlyphSize, black);
    DrawText(screen, labelX, labelY, label, yellow);
  }
}

// Lines of at most 40 characters, broken at spaces where a line is longer.
std::vector<std::string> Wrapped(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > static_cast<std::size_t>(Columns)) {
    // The search includes index 40, so a word ending exactly at the 40th character stays on its
    // line. With no space, or only a leading one, the text is cut hard at 40, which also
    // guarantees that every round shortens the rest.
    std::size_t cut = rest.rfind(' ', Columns);
    if (cut == std::string::npos || cut == 0) {
      cut = Columns;
    }
    lines.push_back(rest.substr(0, cut));
    // The space at the break is swallowed: 45 characters with a space at index 38 give lines of 38
    // and 6.
    rest = rest.substr(rest[cut] == ' ' ? cut + 1 : cut);
  }
  lines.push_back(rest);
  return lines;
}

}  // namespace

// Needs nothing from the game's session: it sets the three palette entries it draws with, in 6-bit
// channels where 63 is full, so a failure can be shown even when no palette was loaded.
PreviewFrame FailureFrame(const std::string& heading, std::vector<std::string> lines) {
  PreviewFrame frame;
  frame.failed = true;
  frame.failure = std::move(lines);
  auto colour = [&](std::uint8_t attribute, int r, int g, int b) {
    frame.screen.dacRegisters[attribute * 3u] = static_cast<std::uint8_t>(r);
    frame.screen.dacRegisters[attribute * 3u + 1] = static_cast<std::uint8_t>(g);
    frame.screen.dacRegisters[attribute * 3u + 2] = static_cast<std::uint8_t>(b);
  };
  colour(15, 63, 63, 63);
  colour(12, 63, 24, 24);
  colour(7, 42, 42, 42);
  int y = 4;
  auto line = [&](const std::string& text, std::uint8_t attribute) {
    for (const std::string& part : Wrapped(text)) {
      // Lines that would run into the footer are left out, but y still advances, so once one line
      // fails to fit, the later ones are left out too.
      if (y + graphics::GlyphSize <= platform::ScreenHeight - 12) {
        DrawText(frame.screen, 0, y, part, attribute);
      }
      y += graphics::GlyphSize + 1;
    }
  };
  line(heading, 7);
  for (std::size_t k = 0; k < frame.failure.size(); ++k) {
    // The first failure line is white and the others are red, which sets the game's own report
    // apart from the errors found by the check.
    line(frame.failure[k], k == 0 ? 15 : 12);
    y += 3;
  }
  DrawText(frame.screen, 0, platform::ScreenHeight - 10, "Shown again when a file changes.", 7);
  return frame;
}

std::vector<std::string> WorldMaps(const WorldLocation& location) {
  ToolSession session(location);
  std::vector<std::string> names;
  auto entries = session.Platform().DriveC().ListFolder({"GD", "WANDER", "MAPS"});
  // A folder that can't be listed gives an empty list, not an error.
  if (!entries) {
    return names;
  }
  for (const auto& entry : *entries) {
    // Names are matched in upper case and returned in lower case without the extension:
    // "GRASS.MAP" becomes "grass".
    if (!entry.isFolder && entry.name.ends_with(".MAP")) {
      std::string name = entry.name.substr(0, entry.name.size() - 4);
      std::ranges::transform(name, name.begin(),
                             [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      names.push_back(name);
    }
  }
  std::ranges::sort(names);
  return names;
}

PreviewFrame ComposeFrame(const WorldLocation& location, const PreviewView& view) {
  PreviewFrame frame;
  try {
    // The steps of "render": start-up with the clock at the hour, then LoadMap. The game reads
    // the map's portals right after drawing it, so a world whose portals fail fails here too;
    // their cells and the blocking flags are what the overlay shows.
    ToolSession session(location, view.hour);
    session.StartUp();
    runtime::RoutineScope scope(runtime::Routine::GameMain);
    runtime::Text name = view.map;
    world::LoadMap(session.Game(), name);
    // Taken between the two loads, so the picture is the screen as LoadMap left it. The overlay is
    // drawn on this copy and doesn't touch the session's screen.
    frame.screen = session.Screen().Memory();
    world::LoadPortals(session.Game());
    if (view.overlay) {
      DrawOverlay(frame.screen, session.State());
    }
    return frame;
  } catch (const runtime::RuntimeError& failure) {
    frame.failure.push_back(ReportLine(failure));
  }
  CheckResult check = CheckWorld(location);
  for (const Diagnostic& diagnostic : check.diagnostics) {
    // The game's report is already the first line, so at most six errors follow it, seven lines in
    // all; lesser severities are passed over.
    if (diagnostic.severity != Severity::Error || frame.failure.size() > 6) {
      continue;
    }
    std::string place = diagnostic.file;
    if (diagnostic.line > 0) {
      place += ":" + std::to_string(diagnostic.line);
    }
    if (!diagnostic.item.empty()) {
      place += (place.empty() ? "" : " ") + diagnostic.item;
    }
    frame.failure.push_back((place.empty() ? "" : place + ": ") + diagnostic.message);
  }
  return FailureFrame("The game stops at the map " + view.map + ":", frame.failure);
}

}  // namespace wander::tools::preview
