// Modules beside the program or where it is installed, and their one exported function.
#include "platform/window/module_file.hpp"

#include <dlfcn.h>

namespace wander::platform {

namespace fs = std::filesystem;

Result<fs::path> FindModuleFile(const std::string& fileName, const std::string& what) {
  // The program's folder comes from the kernel, never from the command line or the current
  // folder, as the file found is run.
  std::error_code status;
  fs::path program = fs::read_symlink("/proc/self/exe", status);
  if (status || !program.is_absolute()) {
    return Problem{"the program's own folder is unknown (/proc/self/exe: " +
                   (status ? status.message() : program.string()) + ")"};
  }
  fs::path beside = program.parent_path() / fileName;
  fs::path installed = program.parent_path().parent_path() / WANDER_MODULE_DIR / fileName;
  for (const fs::path& file : {beside, installed}) {
    if (fs::exists(file, status)) {
      return file;
    }
  }
  return Problem{"the " + what + " " + fileName + " is missing (looked for " + beside.string() +
                 " and " + installed.string() + ")"};
}

Result<void*> LoadModuleEntry(const fs::path& file, const char* entryName,
                              const std::string& what) {
  // Bound lazily, as the libraries the program links are: a module binds only what its run
  // calls. Each module was linked with every symbol resolved.
  void* library = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    return Problem{reason != nullptr ? reason : file.string() + " cannot be loaded"};
  }
  void* entry = ::dlsym(library, entryName);
  if (entry == nullptr) {
    ::dlclose(library);
    return Problem{file.string() + " is no " + what + " of this game"};
  }
  return entry;
}

}  // namespace wander::platform
