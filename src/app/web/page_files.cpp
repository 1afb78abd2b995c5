// Files between the page's script and a program: copied across with one call a file.
#include "app/web/page_files.hpp"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

namespace wander::app::web {

namespace {

// The bodies are JavaScript, which the formatter would break.
// clang-format off
EM_JS(int, PageFileCount, (int list),
      { return Module.wander[list ? 'built' : 'world'].length; });

EM_JS(char*, PageFilePath, (int list, int index),
      { return allocateUTF8(Module.wander[list ? 'built' : 'world'][index].path); });

EM_JS(int, PageFileSize, (int list, int index),
      { return Module.wander[list ? 'built' : 'world'][index].bytes.length; });

EM_JS(void, PageCopyFile, (int list, int index, std::uint8_t* destination),
      { HEAPU8.set(Module.wander[list ? 'built' : 'world'][index].bytes, destination); });

// Microseconds since the epoch, whole, which a double holds exactly for any date of this era.
EM_JS(double, PageFileTimeUs, (int list, int index),
      { return Module.wander[list ? 'built' : 'world'][index].timeUs; });

EM_JS(void, PageAddFile, (int list, const char* path, const std::uint8_t* bytes, int size,
                          double timeUs), {
  var name = list ? 'built' : 'world';
  Module.wander[name] = Module.wander[name] || [];
  Module.wander[name].push({path: UTF8ToString(path), bytes: HEAPU8.slice(bytes, bytes + size),
                            timeUs: timeUs});
});
// clang-format on

}  // namespace

std::vector<platform::web::PageFile> ReadPageFiles(PageList list) {
  auto which = static_cast<int>(list);
  std::vector<platform::web::PageFile> files;
  int count = PageFileCount(which);
  for (int index = 0; index < count; ++index) {
    platform::web::PageFile file;
    char* path = PageFilePath(which, index);
    file.hostPath = path;
    std::free(path);
    file.bytes.assign(static_cast<std::size_t>(PageFileSize(which, index)), '\0');
    PageCopyFile(which, index, reinterpret_cast<std::uint8_t*>(file.bytes.data()));
    file.modifiedNs = static_cast<std::int64_t>(PageFileTimeUs(which, index)) * 1000;
    files.push_back(std::move(file));
  }
  return files;
}

void AddPageFile(PageList list, const platform::web::PageFile& file) {
  PageAddFile(static_cast<int>(list), file.hostPath.c_str(),
              reinterpret_cast<const std::uint8_t*>(file.bytes.data()),
              static_cast<int>(file.bytes.size()), static_cast<double>(file.modifiedNs / 1000));
}

}  // namespace wander::app::web
