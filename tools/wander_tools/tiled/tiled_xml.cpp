// Tiled's map and tileset files in their XML form, read with pugixml.
#include <pugixml.hpp>

#include "tiled_formats.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

namespace {

// An owner without a properties element needs no test: pugixml answers with an empty node, whose
// children are an empty range.
std::vector<TiledProperty> XmlProperties(const pugi::xml_node& owner) {
  std::vector<TiledProperty> properties;
  for (pugi::xml_node property : owner.child("properties").children("property")) {
    TiledProperty p{property.attribute("name").as_string(),
                    property.attribute("type").as_string("string"),
                    property.attribute("value").as_string()};
    // Tiled writes a value with line breaks as the element's text instead of an attribute. The
    // test is for a missing attribute, so value="" stays an empty value.
    if (!property.attribute("value")) {
      p.value = property.text().as_string();
    }
    properties.push_back(std::move(p));
  }
  return properties;
}

// Fills the same structure as JsonTileset, so later code need not know the format. For an embedded
// tileset, file is the map's path, and image paths start from the map's folder.
TiledTileset XmlTileset(const pugi::xml_node& node, const fs::path& file) {
  TiledTileset tileset;
  tileset.file = file;
  tileset.name = node.attribute("name").as_string();
  tileset.tileWidth = node.attribute("tilewidth").as_int();
  tileset.tileHeight = node.attribute("tileheight").as_int();
  tileset.sheetImage = static_cast<bool>(node.child("image"));
  tileset.properties = XmlProperties(node);
  for (pugi::xml_node tileNode : node.children("tile")) {
    TiledTile tile;
    // As in the JSON reader, -1 marks a missing id, because 0 is the id of a real tile.
    tile.id = tileNode.attribute("id").as_int(-1);
    // The class is the default for a missing type attribute; a type that is present but empty
    // stays empty.
    tile.type = tileNode.attribute("type").as_string(tileNode.attribute("class").as_string());
    // Without an image element the path and both sizes keep their defaults, as they do for tiles
    // cut from one sheet image.
    if (pugi::xml_node image = tileNode.child("image")) {
      tile.image = file.parent_path() / image.attribute("source").as_string();
      tile.imageWidth = image.attribute("width").as_int();
      tile.imageHeight = image.attribute("height").as_int();
    }
    tile.animated = static_cast<bool>(tileNode.child("animation"));
    tile.collisionShapes = static_cast<bool>(tileNode.child("objectgroup"));
    tile.properties = XmlProperties(tileNode);
    tileset.tiles.push_back(std::move(tile));
  }
  return tileset;
}

TiledObject XmlObject(const pugi::xml_node& node) {
  TiledObject object;
  object.id = node.attribute("id").as_int();
  object.name = node.attribute("name").as_string();
  object.type = node.attribute("type").as_string(node.attribute("class").as_string());
  object.x = node.attribute("x").as_double();
  object.y = node.attribute("y").as_double();
  object.width = node.attribute("width").as_double();
  object.height = node.attribute("height").as_double();
  object.rotation = node.attribute("rotation").as_double();
  object.shape = "rectangle";
  // Here a shape is a child element, not a key with a value, so its presence is enough. If several
  // are present, the last name in the list wins.
  for (const char* shape : {"ellipse", "point", "polygon", "polyline", "text"}) {
    if (node.child(shape)) {
      object.shape = shape;
    }
  }
  // Comes after the loop so that a gid overrides a shape found there.
  if (node.attribute("gid")) {
    object.shape = "tile";
  }
  object.properties = XmlProperties(node);
  return object;
}

// Groups nested deeper than MaxTiledDepth.
struct TooDeep {};

// Builds the same flat list as JsonLayers, a group before its children. The map's own layers are
// read at depth 0 and the contents of a first group at depth 1, so MaxTiledDepth nested groups
// pass and one more throws. Only groups count towards the limit, not other elements.
void XmlLayers(const pugi::xml_node& parent, std::vector<TiledLayer>& layers, int depth = 0) {
  if (depth > MaxTiledDepth) {
    throw TooDeep{};
  }
  // Goes through the children of every name in one loop, because layers of different kinds must
  // keep their order among each other. Elements that are no layer, such as tileset and properties,
  // fall through to the last branch and are skipped.
  for (pugi::xml_node node : parent.children()) {
    std::string kind = node.name();
    TiledLayer layer;
    layer.name = node.attribute("name").as_string();
    layer.properties = XmlProperties(node);
    if (kind == "layer") {
      layer.kind = TiledLayer::Kind::Tiles;
      layer.width = node.attribute("width").as_int();
      layer.height = node.attribute("height").as_int();
      pugi::xml_node data = node.child("data");
      std::size_t cells = 0;
      // Must come before the data is read: cells, passed in here, is the bound for both ways of
      // reading below.
      layer.dataProblem = CheckLayerSize(layer.width, layer.height, cells);
      if (!layer.dataProblem.empty()) {
        // Its data is left unread.
      } else if (data.child("chunk")) {
        layer.dataProblem = "the layer is stored in chunks, as an infinite map is";
      } else if (!data.attribute("encoding")) {
        // Without an encoding there is one tile element per cell, and one without a gid gives 0,
        // the empty cell.
        for (pugi::xml_node tile : data.children("tile")) {
          layer.gids.push_back(static_cast<std::uint32_t>(tile.attribute("gid").as_ullong()));
          // One id more than expected is enough to show that the data is too long: 241 for a layer
          // of 240 cells.
          if (layer.gids.size() > cells) {
            break;
          }
        }
      } else {
        layer.dataProblem = DecodeData(data.attribute("encoding").as_string(),
                                       data.attribute("compression").as_string(),
                                       data.text().as_string(), cells, layer.gids);
      }
    } else if (kind == "objectgroup") {
      layer.kind = TiledLayer::Kind::Objects;
      for (pugi::xml_node object : node.children("object")) {
        layer.objects.push_back(XmlObject(object));
      }
    } else if (kind == "imagelayer") {
      layer.kind = TiledLayer::Kind::Image;
    } else if (kind == "group") {
      layer.kind = TiledLayer::Kind::Group;
      // A copy is added before the recursion, which appends the children to the same list; the
      // continue avoids a second entry for the group.
      layers.push_back(layer);
      XmlLayers(node, layers, depth + 1);
      continue;
    } else {
      continue;
    }
    layers.push_back(std::move(layer));
  }
}

// The caller must keep the returned document alive while it uses nodes, since a pugixml node is
// just a handle into its document. Both callers take their first node after the document has been
// moved into the optional.
std::optional<pugi::xml_document> ParseXml(std::string_view text, const fs::path& file,
                                           std::string& error) {
  pugi::xml_document document;
  // load_buffer parses a private copy, so the caller's text is left unchanged and need not outlive
  // the call.
  pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
  if (!parsed) {
    error = file.string() + ": not well-formed XML at byte " + std::to_string(parsed.offset) +
            ": " + parsed.description();
    return std::nullopt;
  }
  return document;
}

}  // namespace

std::optional<TiledMap> ParseXmlMap(std::string_view bytes, const fs::path& file,
                                    std::string& error) {
  auto document = ParseXml(bytes, file, error);
  if (!document) {
    return std::nullopt;
  }
  // Looks at the top level alone, so a well-formed tileset file ends in the error below.
  pugi::xml_node node = document->child("map");
  if (!node) {
    error = file.string() + ": not a Tiled map (no <map> element)";
    return std::nullopt;
  }
  TiledMap map;
  map.file = file;
  map.orientation = node.attribute("orientation").as_string();
  map.width = node.attribute("width").as_int();
  map.height = node.attribute("height").as_int();
  map.tileWidth = node.attribute("tilewidth").as_int();
  map.tileHeight = node.attribute("tileheight").as_int();
  // The XML form writes this flag as 0 or 1, where the JSON form has a boolean; a missing
  // attribute counts as 0.
  map.infinite = node.attribute("infinite").as_int() != 0;
  map.properties = XmlProperties(node);
  for (pugi::xml_node tileset : node.children("tileset")) {
    TiledTilesetUse use;
    use.firstGid = static_cast<std::uint32_t>(tileset.attribute("firstgid").as_uint());
    // A source path is kept for the caller to open, relative to the map's folder; otherwise the
    // tileset's content stands inside this element.
    if (tileset.attribute("source")) {
      use.source = file.parent_path() / tileset.attribute("source").as_string();
    } else {
      use.embedded = XmlTileset(tileset, file);
    }
    map.tilesets.push_back(std::move(use));
  }
  // XmlLayers returns nothing, so it reports excess depth by throwing through its nested calls. It
  // is caught here and turned into an error text like the others, and the half-filled map is
  // dropped.
  try {
    XmlLayers(node, map.layers);
  } catch (const TooDeep&) {
    error =
        file.string() + ": groups of layers nested deeper than " + std::to_string(MaxTiledDepth);
    return std::nullopt;
  }
  return map;
}

std::optional<TiledTileset> ParseXmlTileset(std::string_view bytes, const fs::path& file,
                                            std::string& error) {
  auto document = ParseXml(bytes, file, error);
  if (!document) {
    return std::nullopt;
  }
  pugi::xml_node node = document->child("tileset");
  if (!node) {
    error = file.string() + ": not a Tiled tileset (no <tileset> element)";
    return std::nullopt;
  }
  // The result holds copies of the strings and numbers, so it stays valid when the document is
  // destroyed on return.
  return XmlTileset(node, file);
}

}  // namespace wander::tools::tiled
