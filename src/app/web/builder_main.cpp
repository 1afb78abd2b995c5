// The page's world builder: a program of its own, loaded by the page's program only when world
// sources are opened, so that a world that is already built never waits for it.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "app/web/page_files.hpp"
#include "app/web/page_sources.hpp"

namespace {

// The bodies are JavaScript, which the formatter would break.
// clang-format off
EM_JS(char*, BuilderWorldName, (), { return allocateUTF8(Module.wander.name); });

EM_JS(void, BuilderError, (const char* text), {
  Module.wander.errors = Module.wander.errors || [];
  Module.wander.errors.push(UTF8ToString(text));
});
// clang-format on

}  // namespace

// Builds the world sources among the files of Module.wander.world, named after Module.wander.name
// (the world's name as the page shows it): the game folder made goes to Module.wander.built, or
// the builder's errors, in its words, to Module.wander.errors.
extern "C" EMSCRIPTEN_KEEPALIVE void WanderBuildSources() {
  namespace web = wander::app::web;
  std::vector<wander::platform::web::PageFile> files = web::ReadPageFiles(web::PageList::World);
  char* name = BuilderWorldName();
  std::string worldName = name;
  std::free(name);
  std::optional<std::string> root = web::SourcesRoot(files);
  if (!root) {
    BuilderError("these files hold no world sources: no tiles.manifest among them");
    return;
  }
  web::PageBuild build = web::BuildPageSources(files, *root, worldName);
  for (const std::string& error : build.errors) {
    BuilderError(error.c_str());
  }
  for (const wander::platform::web::PageFile& file : build.files) {
    web::AddPageFile(web::PageList::Built, file);
  }
}
