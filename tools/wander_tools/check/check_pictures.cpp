// The checks of the pictures: the hero sprites drawn on every cell, tiles and sprites of 16 x 16
// pixels, and tiles no map uses that cannot be drawn.
#include <algorithm>

#include "check_context.hpp"
#include "game/movement.hpp"
#include "graphics/graphic_file.hpp"

namespace wander::tools {

using runtime::RuntimeError;
using runtime::Text;

namespace {

// The size of a picture file as the game loads it; nullopt when it cannot be loaded (the draws
// say why).
std::optional<graphics::ImageBlockSize> PictureSize(CheckContext& context, const Text& file) {
  // Each call starts with its own zeroed buffer, so bytes of a picture loaded earlier cannot pass
  // for this one's size.
  std::vector<std::uint8_t> buffer(graphics::PictureBufferSize, 0);
  try {
    runtime::RoutineScope scope(runtime::Routine::DrawGraphic);
    graphics::LoadMemoryImage(context.session.Machine(), file, buffer);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
  return graphics::ReadImageBlockSize(buffer);
}

// Says nothing about a file that cannot be loaded, as it has no size to compare. The text in what
// opens the message, as in "tile 5 is 20 x 16 pixels, ...".
void TellSize(CheckContext& context, const Text& file, const std::string& what) {
  std::optional<graphics::ImageBlockSize> size = PictureSize(context, file);
  if (!size || (size->width == world::TileSize && size->height == world::TileSize)) {
    return;
  }
  context.sink.Add(Severity::Warning, file, 0,
                   what + " is " + std::to_string(size->width) + " x " +
                       std::to_string(size->height) +
                       " pixels, not 16 x 16: the game draws it whole at the cell's corner, "
                       "over the cells beside and below (or leaves part of the cell as it was), "
                       "and stops where it does not fit on the screen");
}

}  // namespace

std::optional<RuntimeError> TryDraw(CheckContext& context, runtime::Single x, runtime::Single y,
                                    Text file) {
  try {
    // This draws on the session's own screen, so each successful try leaves its picture there.
    // Callers set the RoutineScope first, so that it is in force during the draw.
    graphics::DrawGraphic(context.session.Machine(), context.session.Screen(), x, y, file);
  } catch (const RuntimeError& failure) {
    return failure;
  }
  return std::nullopt;
}

// Measures every tile of the catalogue, whether or not a map uses it, and then the four hero
// sprites, before trying to draw those sprites.
void CheckPictures(CheckContext& context) {
  const world::GameState& state = context.session.State();
  // The count is capped at MaxTiles, so a larger tileCount does not lead the loop past the last
  // tile number.
  int count = std::min(static_cast<int>(state.tileCount), world::MaxTiles);
  for (int tile = 1; tile <= count; ++tile) {
    TellSize(context, runtime::Concat("tiles\\", world::TileName(state, tile)),
             "tile " + std::to_string(tile));
  }
  for (runtime::Single facing :
       {world::FacingUp, world::FacingRight, world::FacingDown, world::FacingLeft}) {
    TellSize(context, game::SpriteFile(facing), "the hero sprite");
  }
  CheckSprites(context);
}

// Adds no diagnostics when the session's screen is not in graphics mode.
void CheckSprites(CheckContext& context) {
  if (!context.session.Screen().InGraphicsMode()) {
    return;
  }
  runtime::RoutineScope scope(runtime::Routine::MovementStep);
  for (runtime::Single facing :
       {world::FacingUp, world::FacingRight, world::FacingDown, world::FacingLeft}) {
    Text file = game::SpriteFile(facing);
    // A picture that fits at the top-left and the bottom-right cell fits on every cell.
    std::optional<RuntimeError> failure = TryDraw(context, 0, 0, file);
    if (!failure) {
      // The coordinates are the top-left corner of the last cell, in pixels. This draw is tried
      // only when the first one worked, so each sprite gets at most one error.
      failure = TryDraw(context, (world::MapColumns - 1) * world::TileSize,
                        (world::MapRows - 1) * world::TileSize, file);
    }
    if (failure) {
      context.sink.Add(Severity::Error, file, 0,
                       "the hero sprite cannot be drawn on every cell: " + DrawHint(*failure) +
                           "; the game stops when it first draws the hero this way",
                       failure);
    }
  }
}

// Relies on tilesDrawn, which ScanMap fills, so it must run after the maps have been scanned; run
// earlier, it would try tiles that maps do use.
void CheckUnusedTiles(CheckContext& context) {
  if (!context.session.Screen().InGraphicsMode()) {
    return;
  }
  const world::GameState& state = context.session.State();
  int count = std::min(static_cast<int>(state.tileCount), world::MaxTiles);
  runtime::RoutineScope scope(runtime::Routine::LoadMap);
  for (int tile = 1; tile <= count; ++tile) {
    if (context.tilesDrawn.contains(tile)) {
      continue;
    }
    Text file = runtime::Concat("tiles\\", world::TileName(state, tile));
    // With no map to give a cell, the tile is tried at the top-left corner only. An oversized
    // picture that fits there passes, even if it would not fit at the right or bottom edge.
    if (std::optional<RuntimeError> failure = TryDraw(context, 0, 0, file)) {
      context.sink.Add(Severity::Warning, file, 0,
                       "tile " + std::to_string(tile) + " cannot be drawn: " + DrawHint(*failure) +
                           "; no map uses it yet",
                       failure);
    }
  }
}

}  // namespace wander::tools
