// Tiled's files read from XML with pugixml and from JSON with nlohmann-json.
#include "tiled_files.hpp"

#include <zlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>

namespace wander::tools::tiled {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A file larger than this is no map of 240 cells or tileset of 480 tiles.
constexpr std::uintmax_t MaxFileBytes = 64 * 1024 * 1024;

bool IsXml(const fs::path& file) {
  std::string extension = file.extension().string();
  return extension == ".tmx" || extension == ".tsx" || extension == ".xml";
}

std::optional<std::string> ReadText(const fs::path& file, std::string& error) {
  std::error_code status;
  auto size = fs::file_size(file, status);
  if (status) {
    error = file.string() + ": cannot be read: " + status.message();
    return std::nullopt;
  }
  if (size > MaxFileBytes) {
    error = file.string() + ": " + std::to_string(size) + " bytes is far too large for a map";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  return bytes.str();
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string bytes;
  int bits = 0;
  unsigned value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= 'A' && c <= 'Z') {
      digit = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      digit = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      digit = c - '0' + 52;
    } else if (c == '+') {
      digit = 62;
    } else if (c == '/') {
      digit = 63;
    } else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      continue;
    } else {
      return std::nullopt;
    }
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return bytes;
}

// zlib or gzip data, told apart by their headers; at most limit bytes come out.
std::optional<std::string> Inflate(const std::string& packed, std::size_t limit) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 32) != Z_OK) {
    return std::nullopt;
  }
  std::string out(limit + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&stream, Z_FINISH);
  std::size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || produced > limit) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

// Tile data as Tiled encodes it: "csv", "base64" with compression "", "zlib" or "gzip".
std::string DecodeData(const std::string& encoding, const std::string& compression,
                       const std::string& text, std::size_t cells,
                       std::vector<std::uint32_t>& gids) {
  if (encoding == "csv") {
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) {
      std::size_t first = field.find_first_not_of(" \t\r\n");
      if (first == std::string::npos) {
        continue;
      }
      try {
        std::size_t used = 0;
        unsigned long value = std::stoul(field.substr(first), &used);
        if (value > 0xFFFFFFFFul) {
          return "a tile id is larger than Tiled writes";
        }
        gids.push_back(static_cast<std::uint32_t>(value));
      } catch (const std::exception&) {
        return "the CSV data holds \"" + field.substr(first, 20) + "\", which is no tile id";
      }
      if (gids.size() > cells) {
        break;
      }
    }
    return {};
  }
  if (encoding != "base64") {
    return "the data's encoding \"" + encoding + "\" is not one Tiled writes";
  }
  auto bytes = DecodeBase64(text);
  if (!bytes) {
    return "the base64 data holds characters that are not base64";
  }
  if (compression == "zlib" || compression == "gzip") {
    bytes = Inflate(*bytes, cells * 4);
    if (!bytes) {
      return "the " + compression + " data cannot be unpacked";
    }
  } else if (!compression.empty()) {
    return "the data's compression \"" + compression +
           "\" is not supported: save the map with CSV, base64 or zlib or gzip";
  }
  for (std::size_t at = 0; at + 3 < bytes->size(); at += 4) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(
                                         static_cast<unsigned char>((*bytes)[at + k])); };
    gids.push_back(byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24));
  }
  return {};
}

// --- XML ---

std::vector<TiledProperty> XmlProperties(const pugi::xml_node& owner) {
  std::vector<TiledProperty> properties;
  for (pugi::xml_node property : owner.child("properties").children("property")) {
    TiledProperty p{property.attribute("name").as_string(),
                    property.attribute("type").as_string("string"),
                    property.attribute("value").as_string()};
    if (!property.attribute("value")) {
      p.value = property.text().as_string();
    }
    properties.push_back(std::move(p));
  }
  return properties;
}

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
    tile.id = tileNode.attribute("id").as_int(-1);
    tile.type = tileNode.attribute("type").as_string(tileNode.attribute("class").as_string());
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
  for (const char* shape : {"ellipse", "point", "polygon", "polyline", "text"}) {
    if (node.child(shape)) {
      object.shape = shape;
    }
  }
  if (node.attribute("gid")) {
    object.shape = "tile";
  }
  object.properties = XmlProperties(node);
  return object;
}

void XmlLayers(const pugi::xml_node& parent, std::vector<TiledLayer>& layers) {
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
      std::size_t cells = static_cast<std::size_t>(std::max(layer.width, 0)) *
                          static_cast<std::size_t>(std::max(layer.height, 0));
      if (data.child("chunk")) {
        layer.dataProblem = "the layer is stored in chunks, as an infinite map is";
      } else if (!data.attribute("encoding")) {
        for (pugi::xml_node tile : data.children("tile")) {
          layer.gids.push_back(static_cast<std::uint32_t>(tile.attribute("gid").as_ullong()));
        }
      } else {
        layer.dataProblem =
            DecodeData(data.attribute("encoding").as_string(),
                       data.attribute("compression").as_string(), data.text().as_string(), cells,
                       layer.gids);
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
      layers.push_back(layer);
      XmlLayers(node, layers);
      continue;
    } else {
      continue;
    }
    layers.push_back(std::move(layer));
  }
}

std::optional<pugi::xml_document> ParseXml(const fs::path& file, std::string& error) {
  auto text = ReadText(file, error);
  if (!text) {
    return std::nullopt;
  }
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(text->data(), text->size());
  if (!parsed) {
    error = file.string() + ": not well-formed XML at byte " + std::to_string(parsed.offset) +
            ": " + parsed.description();
    return std::nullopt;
  }
  return document;
}

// --- JSON ---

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

int JsonInt(const json& owner, const char* key) {
  auto found = owner.find(key);
  return found != owner.end() && found->is_number() ? found->get<int>() : 0;
}

double JsonDouble(const json& owner, const char* key) {
  auto found = owner.find(key);
  return found != owner.end() && found->is_number() ? found->get<double>() : 0.0;
}

std::string JsonText(const json& owner, const char* key) {
  auto found = owner.find(key);
  return found != owner.end() ? JsonString(*found) : std::string();
}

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
    properties.push_back({JsonText(property, "name"), type.empty() ? "string" : type,
                          JsonText(property, "value")});
  }
  return properties;
}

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
      tile.id = tileNode.contains("id") && tileNode["id"].is_number() ? tileNode["id"].get<int>()
                                                                     : -1;
      tile.type = JsonText(tileNode, "type");
      if (tile.type.empty()) {
        tile.type = JsonText(tileNode, "class");
      }
      if (tileNode.contains("image")) {
        tile.image = file.parent_path() / JsonText(tileNode, "image");
        tile.imageWidth = JsonInt(tileNode, "imagewidth");
        tile.imageHeight = JsonInt(tileNode, "imageheight");
      }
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
  for (const char* shape : {"ellipse", "point", "polygon", "polyline", "text"}) {
    auto found = node.find(shape);
    if (found != node.end() && !(found->is_boolean() && !found->get<bool>())) {
      object.shape = shape;
    }
  }
  if (node.contains("gid")) {
    object.shape = "tile";
  }
  object.properties = JsonProperties(node);
  return object;
}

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
      std::size_t cells = static_cast<std::size_t>(std::max(layer.width, 0)) *
                          static_cast<std::size_t>(std::max(layer.height, 0));
      auto data = node.find("data");
      if (node.contains("chunks")) {
        layer.dataProblem = "the layer is stored in chunks, as an infinite map is";
      } else if (data == node.end()) {
        layer.dataProblem = "the layer has no data";
      } else if (data->is_array()) {
        for (const json& gid : *data) {
          if (!gid.is_number_unsigned() || gid.get<std::uint64_t>() > 0xFFFFFFFFull) {
            layer.dataProblem = "the data holds " + gid.dump() + ", which is no tile id";
            break;
          }
          layer.gids.push_back(static_cast<std::uint32_t>(gid.get<std::uint64_t>()));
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
      layers.push_back(layer);
      JsonLayers(node, layers);
      continue;
    } else {
      continue;
    }
    layers.push_back(std::move(layer));
  }
}

std::optional<json> ParseJson(const fs::path& file, std::string& error) {
  auto text = ReadText(file, error);
  if (!text) {
    return std::nullopt;
  }
  json document = json::parse(*text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = file.string() + ": not a JSON object as Tiled writes its files";
    return std::nullopt;
  }
  return document;
}

std::optional<TiledMap> XmlMap(const fs::path& file, std::string& error) {
  auto document = ParseXml(file, error);
  if (!document) {
    return std::nullopt;
  }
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
  map.infinite = node.attribute("infinite").as_int() != 0;
  map.properties = XmlProperties(node);
  for (pugi::xml_node tileset : node.children("tileset")) {
    TiledTilesetUse use;
    use.firstGid = static_cast<std::uint32_t>(tileset.attribute("firstgid").as_uint());
    if (tileset.attribute("source")) {
      use.source = file.parent_path() / tileset.attribute("source").as_string();
    } else {
      use.embedded = XmlTileset(tileset, file);
    }
    map.tilesets.push_back(std::move(use));
  }
  XmlLayers(node, map.layers);
  return map;
}

std::optional<TiledMap> JsonMap(const fs::path& file, std::string& error) {
  auto document = ParseJson(file, error);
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
  map.infinite = JsonText(*document, "infinite") == "true";
  map.properties = JsonProperties(*document);
  auto tilesets = document->find("tilesets");
  if (tilesets != document->end() && tilesets->is_array()) {
    for (const json& tileset : *tilesets) {
      if (!tileset.is_object()) {
        continue;
      }
      TiledTilesetUse use;
      use.firstGid = static_cast<std::uint32_t>(std::max(JsonInt(tileset, "firstgid"), 0));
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

}  // namespace

std::optional<TiledMap> ReadTiledMap(const fs::path& file, std::string& error) {
  return IsXml(file) ? XmlMap(file, error) : JsonMap(file, error);
}

std::optional<TiledTileset> ReadTiledTileset(const fs::path& file, std::string& error) {
  if (IsXml(file)) {
    auto document = ParseXml(file, error);
    if (!document) {
      return std::nullopt;
    }
    pugi::xml_node node = document->child("tileset");
    if (!node) {
      error = file.string() + ": not a Tiled tileset (no <tileset> element)";
      return std::nullopt;
    }
    return XmlTileset(node, file);
  }
  auto document = ParseJson(file, error);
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
