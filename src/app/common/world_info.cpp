// world.json written and read with nlohmann's JSON.
#include "app/common/world_info.hpp"

#include <nlohmann/json.hpp>

namespace wander::app {

namespace {

// Turns a WorldInfo into the text of world.json and back. Both directions share these two
// constants, and the reader accepts no other version, so raising Version also shuts out files
// written before. The reader settles format and version before it looks at the other fields; of
// those, a missing one stays empty, while one of the wrong type refuses the whole file.
constexpr const char* Format = "wander-world";
constexpr int Version = 1;

// The string field of the object, empty when missing; false when it is there but no string.
bool TakeString(const nlohmann::json& object, const char* field, std::string& out) {
  auto found = object.find(field);
  if (found == object.end()) {
    return true;
  }
  // A null is there but no string, so "name": null is refused where a missing name is not.
  if (!found->is_string()) {
    return false;
  }
  out = found->get<std::string>();
  return true;
}

}  // namespace

std::string WorldInfoJson(const WorldInfo& info) {
  // The ordered type keeps the keys as listed here; the plain one would sort them by name.
  nlohmann::ordered_json json = {
      {"format", Format},
      {"version", Version},
      {"name", info.name},
      {"author", info.author},
      {"licence", info.licence},
      {"worldVersion", info.worldVersion},
      {"description", info.description},
      {"tileOrder", info.tileOrder},
      {"hash", info.hash},
  };
  // Names that are not UTF-8 are kept as their bytes would show, never refused.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

platform::Result<WorldInfo> ParseWorldInfo(std::string_view text) {
  // With exceptions off, malformed text comes back as a discarded value, tested next.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return platform::Problem{"its world.json is not a JSON object"};
  }
  auto format = json.find("format");
  if (format == json.end() || *format != Format) {
    return platform::Problem{"its world.json is not of the format \"wander-world\""};
  }
  auto version = json.find("version");
  // A version of 1.0 stops here, though it would compare equal to 1 below.
  if (version == json.end() || !version->is_number_integer()) {
    return platform::Problem{"its world.json has no version number"};
  }
  if (*version != Version) {
    return platform::Problem{"its world.json is of version " + version->dump() +
                             "; this program reads version 1 (is it newer?)"};
  }
  WorldInfo info;
  struct Field {
    const char* name;
    std::string* value;
  };
  // The pointers lead into info, so the loop fills it in place; a string field added to
  // WorldInfoJson needs its row here to be read back.
  const Field fields[] = {{"name", &info.name},
                          {"author", &info.author},
                          {"licence", &info.licence},
                          {"worldVersion", &info.worldVersion},
                          {"description", &info.description},
                          {"hash", &info.hash}};
  for (const Field& field : fields) {
    if (!TakeString(json, field.name, *field.value)) {
      return platform::Problem{std::string("its world.json's \"") + field.name +
                               "\" is not a string"};
    }
  }
  if (auto order = json.find("tileOrder"); order != json.end()) {
    if (!order->is_array()) {
      return platform::Problem{"its world.json's \"tileOrder\" is not a list of names"};
    }
    for (const nlohmann::json& name : *order) {
      if (!name.is_string()) {
        return platform::Problem{"its world.json's \"tileOrder\" is not a list of names"};
      }
      info.tileOrder.push_back(name.get<std::string>());
    }
  }
  return info;
}

}  // namespace wander::app
