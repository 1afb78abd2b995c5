// The kept tile order of a folder world: read, compared with the listing, and written whole.
#include "app/common/kept_tile_order.hpp"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "app/common/bounded_read.hpp"
#include "app/common/whole_file.hpp"

namespace wander::app {

namespace fs = std::filesystem;

namespace {

// Far more than the names of any tiles folder.
constexpr std::size_t KeptOrderLimit = 1024 * 1024;

}  // namespace

std::optional<TileNames> ReadKeptTileOrder(const fs::path& gameFolder) {
  auto bytes = ReadBoundedFile(gameFolder / KeptTileOrderFile, KeptOrderLimit, "the tile order");
  if (!bytes || !*bytes) {
    return std::nullopt;
  }
  TileNames names;
  std::string_view text = **bytes;
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (!line.empty()) {
      names.emplace_back(line);
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return names;
}

platform::Result<void> WriteKeptTileOrder(const fs::path& gameFolder, const TileNames& names) {
  std::string bytes;
  for (const std::string& name : names) {
    bytes.append(name).append("\n");
  }
  return WriteFileWhole(gameFolder / KeptTileOrderFile, bytes);
}

TileNames MovedTiles(const TileNames& earlier, const TileNames& listing) {
  std::map<std::string, std::size_t> placeEarlier;
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    placeEarlier.emplace(earlier[i], i);
  }
  // The earlier places of the shared tiles, in the listing's order: the tiles that stay are
  // the longest rising run of them, found by patience sorting.
  std::vector<std::size_t> places;
  for (const std::string& name : listing) {
    if (auto found = placeEarlier.find(name); found != placeEarlier.end()) {
      places.push_back(found->second);
    }
  }
  std::vector<std::size_t> pileTops;  // per run length, the index into places that ends it
  std::vector<std::ptrdiff_t> before(places.size(), -1);
  for (std::size_t i = 0; i < places.size(); ++i) {
    auto pile =
        std::lower_bound(pileTops.begin(), pileTops.end(), places[i],
                         [&](std::size_t top, std::size_t place) { return places[top] < place; });
    if (pile != pileTops.begin()) {
      before[i] = static_cast<std::ptrdiff_t>(*(pile - 1));
    }
    if (pile == pileTops.end()) {
      pileTops.push_back(i);
    } else {
      *pile = i;
    }
  }
  std::vector<bool> stays(earlier.size(), false);
  for (auto i = pileTops.empty() ? -1 : static_cast<std::ptrdiff_t>(pileTops.back()); i >= 0;
       i = before[static_cast<std::size_t>(i)]) {
    stays[places[static_cast<std::size_t>(i)]] = true;
  }
  std::vector<std::size_t> movedPlaces;
  for (std::size_t place : places) {
    if (!stays[place]) {
      movedPlaces.push_back(place);
    }
  }
  std::sort(movedPlaces.begin(), movedPlaces.end());
  TileNames moved;
  for (std::size_t place : movedPlaces) {
    moved.push_back(earlier[place]);
  }
  return moved;
}

TileNames KeepTileOrder(const fs::path& gameFolder, const TileNames& listing,
                        const std::function<std::optional<TileNames>()>& lastTileList) {
  // Where the game cannot write, it cannot write tile.lst either and numbers the tiles by the
  // one that is there: nothing is lost.
  if (listing.empty() || ::access(gameFolder.c_str(), W_OK) != 0) {
    return {};
  }
  std::optional<TileNames> kept = ReadKeptTileOrder(gameFolder);
  if (kept && *kept == listing) {
    return {};
  }
  std::optional<TileNames> earlier = kept ? kept : lastTileList();
  TileNames moved = earlier ? MovedTiles(*earlier, listing) : TileNames{};
  // A folder that refuses the write keeps no order; the game plays on all the same.
  if (moved.empty()) {
    (void)WriteKeptTileOrder(gameFolder, listing);
  } else if (!kept) {
    (void)WriteKeptTileOrder(gameFolder, *earlier);
  }
  return moved;
}

std::string SomeNames(const TileNames& names, std::size_t shown) {
  std::string text;
  std::size_t count = std::min(shown, names.size());
  for (std::size_t i = 0; i < count; ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  if (names.size() > count) {
    text += " and " + std::to_string(names.size() - count) + " more";
  }
  return text;
}

}  // namespace wander::app
