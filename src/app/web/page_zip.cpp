// What the page asks of the program about a world's archive: its directory, read and checked by
// the same reader as everywhere else, and the limits of a world, both as JSON.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/web/page_json.hpp"
#include "platform/zip/zip_directory.hpp"

namespace {

namespace zip = wander::platform::zip;
using wander::app::web::AppendJsonString;

// 100 ns steps to whole microseconds, rounded down, as the page keeps its times.
std::int64_t Microseconds(std::int64_t steps) {
  return steps / 10 - (steps % 10 < 0 ? 1 : 0);
}

std::string DirectoryJson(std::string_view archive) {
  wander::platform::Result<std::vector<zip::ZipEntry>> read = zip::ReadZipDirectory(archive);
  std::string out;
  if (!read) {
    out = "{\"problem\":";
    AppendJsonString(out, read.error());
    return out + "}";
  }
  out = "{\"files\":[";
  for (const zip::ZipEntry& entry : *read) {
    if (out.back() == '}') {
      out += ',';
    }
    out += "{\"path\":";
    AppendJsonString(out, entry.path);
    out += ",\"deflated\":";
    out += entry.method == zip::Method::Deflated ? "true" : "false";
    out += ",\"offset\":" + std::to_string(entry.dataOffset);
    out += ",\"packedSize\":" + std::to_string(entry.packedSize);
    out += ",\"size\":" + std::to_string(entry.size);
    out += ",\"timeUs\":";
    out += entry.modified100ns ? std::to_string(Microseconds(*entry.modified100ns)) : "null";
    out += ",\"dosDate\":" + std::to_string(entry.dosDate);
    out += ",\"dosTime\":" + std::to_string(entry.dosTime) + "}";
  }
  return out + "]}";
}

}  // namespace

// The directory of the archive of length bytes at bytes: {"files": [{path, deflated, offset,
// packedSize, size, timeUs (null without a time field), dosDate, dosTime}]} or {"problem":
// words}. The text is valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WanderZipDirectory(const char* bytes, int length) {
  static std::string json;
  json = DirectoryJson(std::string_view(bytes, static_cast<std::size_t>(length)));
  return json.c_str();
}

// The limits of a world: {"entries", "entryBytes", "worldBytes", "archiveBytes"}, which the page
// also holds a folder to.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WanderWorldLimits() {
  static const std::string json = "{\"entries\":" + std::to_string(zip::MaxEntries) +
                                  ",\"entryBytes\":" + std::to_string(zip::MaxEntryBytes) +
                                  ",\"worldBytes\":" + std::to_string(zip::MaxWorldBytes) +
                                  ",\"archiveBytes\":" + std::to_string(zip::MaxArchiveBytes) + "}";
  return json.c_str();
}
