// Tiled's map and tileset files in their JSON form, read with nlohmann-json.
#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

#include "tiled_formats.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Flattens a value to text: a string without its quotes, a boolean as "true" or "false", null as
// nothing, and the rest as compact JSON, so the number 5 and the string "5" both give 5.
// ParseJsonMap relies on the "true" spelling when it reads infinite.
std::string JsonString(const json& value) {
  if (value.is_string()) {
    return value.get<std::string>();
  }
  if (value.is_boolean()) {
    return value.get<bool>() ? "true" : "false";
  }
  if (value.is_null()) {
    return {};
  }
  return value.dump();
}

// A number cut to a whole one; one out of an int's range is held at its end, where every check
// refuses it.
int JsonInt(const json& owner, const char* key, int fallback = 0) {
  // A missing key and a value that is no number, such as the string "16", both give the fallback.
  // Otherwise 16.9 gives 16 and 1e12 gives INT_MAX.
  auto found = owner.find(key);
  if (found == owner.end() || !found->is_number()) {
    return fallback;
  }
  double value = found->get<double>();
  // Casting a double outside int's range is undefined in C++, so both ends are tested before the
  // cast; the negated comparison would catch a NaN too.
  if (!(value > INT_MIN)) {
    return INT_MIN;
  }
  return value < INT_MAX ? static_cast<int>(value) : INT_MAX;
}

double JsonDouble(const json& owner, const char* key) {
  auto found = owner.find(key);
  return found != owner.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Gives empty text for a missing key, for null and for an empty string alike, so callers test
// empty() to fall back to another key or a default.
std::string JsonText(const json& owner, const char* key) {
  auto found = owner.find(key);
  return found != owner.end() ? JsonString(*found) : std::string();
}

// Keeps the properties in their written order, duplicates included. A list that is missing or no
// array gives none, and an entry that is no object is passed over without an error.
std::vector<TiledProperty> JsonProperties(const json& owner) {
  std::vector<TiledProperty> properties;
  auto list = owner.find("properties");
  if (list == owner.end() || !list->is_array()) {
    return properties;
  }
  for (const json& property : *list) {
    if (!property.is_object()) {
      continue;
    }
    std::string type = JsonText(property, "type");
    properties.push_back(
        {JsonText(property, "name"), type.empty() ? "string" : type, JsonText(property, "value")});
  }
  return properties;
}

// Serves both a tileset file and a tileset embedded in a map; for the latter, file is the map's
// own path, so image paths resolve from the map's folder.
TiledTileset JsonTileset(const json& node, const fs::path& file) {
  TiledTileset tileset;
  tileset.file = file;
  tileset.name = JsonText(node, "name");
  tileset.tileWidth = JsonInt(node, "tilewidth");
  tileset.tileHeight = JsonInt(node, "tileheight");
  tileset.sheetImage = node.contains("image");
  tileset.properties = JsonProperties(node);
  auto tiles = node.find("tiles");
  if (tiles != node.end() && tiles->is_array()) {
    for (const json& tileNode : *tiles) {
      if (!tileNode.is_object()) {
        continue;
      }
      TiledTile tile;
      // Tile ids count from 0, so the fallback is -1: a tile without an id must not pass for the
      // first one.
      tile.id = JsonInt(tileNode, "id", -1);
      tile.type = JsonText(tileNode, "type");
      if (tile.type.empty()) {
        tile.type = JsonText(tileNode, "class");
      }
      if (tileNode.contains("image")) {
        // A relative path is taken from the folder of file and not normalised: "../tiles/x.png" in
        // maps/a.json becomes maps/../tiles/x.png. An absolute path replaces the folder.
        tile.image = file.parent_path() / JsonText(tileNode, "image");
        tile.imageWidth = JsonInt(tileNode, "imagewidth");
        tile.imageHeight = JsonInt(tileNode, "imageheight");
      }
      // The presence of the key is what counts here; the frames and shapes themselves are not
      // read.
      tile.animated = tileNode.contains("animation");
      tile.collisionShapes = tileNode.contains("objectgroup");
      tile.properties = JsonProperties(tileNode);
      tileset.tiles.push_back(std::move(tile));
    }
  }
  return tileset;
}

TiledObject JsonObject(const json& node) {
  TiledObject object;
  object.id = JsonInt(node, "id");
  object.name = JsonText(node, "name");
  object.type = JsonText(node, "type");
  if (object.type.empty()) {
    object.type = JsonText(node, "class");
  }
  object.x = JsonDouble(node, "x");
  object.y = JsonDouble(node, "y");
  object.width = JsonDouble(node, "width");
  object.height = JsonDouble(node, "height");
  object.rotation = JsonDouble(node, "rotation");
  object.shape = "rectangle";
  // The shape is told by which key is present, and a rectangle has none of them. The loop does not
  // stop at a match, so the later name in the list wins; a key set to false counts as absent.
  for (const char* shape : {"ellipse", "point", "polygon", "polyline", "text"}) {
    auto found = node.find(shape);
    if (found != node.end() && !(found->is_boolean() && !found->get<bool>())) {
      object.shape = shape;
    }
  }
  // Tested last so that it overrides the names above: an object with a gid is a tile whatever else
  // it carries.
  if (node.contains("gid")) {
    object.shape = "tile";
  }
  object.properties = JsonProperties(node);
  return object;
}

// Flattens the tree of layers into one list, a group standing just before its own children: group
// A holding B, followed by C, gives A, B, C. The recursion has no depth limit of its own; it
// relies on ParseJson having refused deep texts.
void JsonLayers(const json& parent, std::vector<TiledLayer>& layers) {
  auto list = parent.find("layers");
  if (list == parent.end() || !list->is_array()) {
    return;
  }
  for (const json& node : *list) {
    if (!node.is_object()) {
      continue;
    }
    std::string kind = JsonText(node, "type");
    TiledLayer layer;
    layer.name = JsonText(node, "name");
    layer.properties = JsonProperties(node);
    if (kind == "tilelayer") {
      layer.kind = TiledLayer::Kind::Tiles;
      layer.width = JsonInt(node, "width");
      layer.height = JsonInt(node, "height");
      std::size_t cells = 0;
      // The size is checked before the data, since cells bounds the reading below. A layer with a
      // problem is still added to the list and carries the message in dataProblem.
      layer.dataProblem = CheckLayerSize(layer.width, layer.height, cells);
      auto data = node.find("data");
      if (!layer.dataProblem.empty()) {
        // Its data is left unread.
      } else if (node.contains("chunks")) {
        layer.dataProblem = "the layer is stored in chunks, as an infinite map is";
      } else if (data == node.end()) {
        layer.dataProblem = "the layer has no data";
      } else if (data->is_array()) {
        for (const json& gid : *data) {
          // Negative numbers, fractions and strings fail the first test, and 4294967296 fails the
          // second, so the cast below loses no bits. The ids read before a bad one stay in gids.
          if (!gid.is_number_unsigned() || gid.get<std::uint64_t>() > 0xFFFFFFFFull) {
            layer.dataProblem = "the data holds " + gid.dump() + ", which is no tile id";
            break;
          }
          layer.gids.push_back(static_cast<std::uint32_t>(gid.get<std::uint64_t>()));
          // Stops one id past the expected count: with 240 cells, at 241. The surplus stays
          // visible in the size of gids without a huge array being copied.
          if (layer.gids.size() > cells) {
            break;
          }
        }
      } else {
        layer.dataProblem = DecodeData(JsonText(node, "encoding"), JsonText(node, "compression"),
                                       JsonString(*data), cells, layer.gids);
      }
    } else if (kind == "objectgroup") {
      layer.kind = TiledLayer::Kind::Objects;
      auto objects = node.find("objects");
      if (objects != node.end() && objects->is_array()) {
        for (const json& object : *objects) {
          if (object.is_object()) {
            layer.objects.push_back(JsonObject(object));
          }
        }
      }
    } else if (kind == "imagelayer") {
      layer.kind = TiledLayer::Kind::Image;
    } else if (kind == "group") {
      layer.kind = TiledLayer::Kind::Group;
      // The group is added before the recursion so that it precedes its children; the continue
      // then skips the shared push below, which would add it twice.
      layers.push_back(layer);
      JsonLayers(node, layers);
      continue;
    } else {
      continue;
    }
    layers.push_back(std::move(layer));
  }
}

// A first pass over the text that only follows how deep its values nest, and stops at once when
// deeper than MaxTiledDepth: the reader's own structures are then never made for such a text.
// (A parser callback could tell the depth too, but its handling of each value costs time in
// proportion to the values before it.)
struct DepthCheck final : nlohmann::json_sax<json> {
  // The number of objects and arrays open at this point; plain values do not count. The end
  // handlers lower it again, so siblings do not add up.
  int depth = 0;
  bool tooDeep = false;

  bool Enter() {
    // Returning false makes the parser stop at once. Exactly MaxTiledDepth open containers still
    // pass; one more sets tooDeep.
    tooDeep = ++depth > MaxTiledDepth;
    return !tooDeep;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return --depth, true; }
  // Ends the pass on a syntax error with tooDeep still false, so that ParseJson goes on to the
  // full parse, which reports it.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

std::optional<json> ParseJson(std::string_view text, const fs::path& file, std::string& error) {
  DepthCheck depth;
  // The result is ignored because tooDeep alone matters here. The last argument turns off the
  // check for text after the first value; the parse below makes that check.
  json::sax_parse(text, &depth, json::input_format_t::json, false);
  if (depth.tooDeep) {
    error = file.string() + ": values nested deeper than " + std::to_string(MaxTiledDepth);
    return std::nullopt;
  }
  // With exceptions off, a syntax error comes back as a discarded value instead of a throw. An
  // array or a bare value at the top is refused along with it.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = file.string() + ": not a JSON object as Tiled writes its files";
    return std::nullopt;
  }
  return document;
}

}  // namespace

std::optional<TiledMap> ParseJsonMap(std::string_view bytes, const fs::path& file,
                                     std::string& error) {
  auto document = ParseJson(bytes, file, error);
  if (!document) {
    return std::nullopt;
  }
  if (JsonText(*document, "type") != "map") {
    error = file.string() + ": not a Tiled map (its \"type\" is not \"map\")";
    return std::nullopt;
  }
  TiledMap map;
  map.file = file;
  map.orientation = JsonText(*document, "orientation");
  map.width = JsonInt(*document, "width");
  map.height = JsonInt(*document, "height");
  map.tileWidth = JsonInt(*document, "tilewidth");
  map.tileHeight = JsonInt(*document, "tileheight");
  // Compares the flattened text, so the boolean true passes while false, 1 and a missing key do
  // not.
  map.infinite = JsonText(*document, "infinite") == "true";
  map.properties = JsonProperties(*document);
  auto tilesets = document->find("tilesets");
  if (tilesets != document->end() && tilesets->is_array()) {
    for (const json& tileset : *tilesets) {
      if (!tileset.is_object()) {
        continue;
      }
      TiledTilesetUse use;
      // Negative numbers are raised to 0 before the cast, as -1 would otherwise turn into
      // 4294967295.
      use.firstGid = static_cast<std::uint32_t>(std::max(JsonInt(tileset, "firstgid"), 0));
      // A tileset with a source is just recorded by path and not opened here; without one, its
      // tiles are read from the map itself.
      if (tileset.contains("source")) {
        use.source = file.parent_path() / JsonText(tileset, "source");
      } else {
        use.embedded = JsonTileset(tileset, file);
      }
      map.tilesets.push_back(std::move(use));
    }
  }
  JsonLayers(*document, map.layers);
  return map;
}

// Unlike an embedded tileset, which is read without this test, a file must declare its type, so a
// map given by mistake is refused.
std::optional<TiledTileset> ParseJsonTileset(std::string_view bytes, const fs::path& file,
                                             std::string& error) {
  auto document = ParseJson(bytes, file, error);
  if (!document) {
    return std::nullopt;
  }
  if (JsonText(*document, "type") != "tileset") {
    error = file.string() + ": not a Tiled tileset (its \"type\" is not \"tileset\")";
    return std::nullopt;
  }
  return JsonTileset(*document, file);
}

}  // namespace wander::tools::tiled
