// World sources opened in the page, built by the builder of "wander-tools build" in the page's
// own file system: the sources written into a scratch folder, built beside them, read back.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/common/bounded_read.hpp"
#include "app/common/target_folder.hpp"
#include "app/web/page_sources.hpp"
#include "world_build.hpp"
#include "world_source.hpp"

namespace wander::app::web {

namespace {

namespace fs = std::filesystem;
using platform::web::PageFile;

static_assert(std::string_view(SourcesManifest) == tools::SourcesManifest,
              "the page and the tools know world sources by the same manifest");

// The largest file a built world holds is a map or a picture of a few kilobytes; this is far
// above any.
constexpr std::size_t MaxBuiltFileBytes = 16 * 1024 * 1024;

// The sources' folder as the errors name it: the world's name without the extension of an
// archive, or "sources" for a name that is no plain folder name.
std::string FolderName(std::string name) {
  for (const char* extension : {".zip", ".wander"}) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.size() > std::string_view(extension).size() && lower.ends_with(extension)) {
      name.resize(name.size() - std::string_view(extension).size());
    }
  }
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return "sources";
  }
  return name;
}

// The working folder changed for the build and changed back, so that the errors name the
// sources' files from the folder that holds them, as a maker who built them there would see.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

// Every regular file below the built game folder, as the page would hand it over.
platform::Result<std::vector<PageFile>> ReadBuiltFolder(const fs::path& folder) {
  std::vector<PageFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    auto bytes = ReadBoundedFile(entry.path(), MaxBuiltFileBytes, "the built file");
    if (!bytes || !*bytes) {
      return platform::Problem{bytes ? entry.path().string() + " went missing" : bytes.error()};
    }
    struct stat status {};
    if (::stat(entry.path().c_str(), &status) != 0) {
      return platform::Problem{entry.path().string() + " went missing"};
    }
    files.push_back(PageFile{
        .hostPath = "gd/wander/" + entry.path().lexically_relative(folder).generic_string(),
        .bytes = std::move(**bytes),
        .modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                      status.st_mtim.tv_nsec});
  }
  return files;
}

PageBuild Build(const std::vector<PageFile>& files, const std::string& root,
                const std::string& name) {
  PageBuild build;
  tools::ScratchFolder scratch;
  // The sources in a folder of their own, whatever their name, and the world built beside it.
  fs::create_directory(scratch.Path() / "given");
  InFolder inGiven(scratch.Path() / "given");
  const fs::path sources = FolderName(name);
  auto folder = TargetFolder::Open(sources);
  if (!folder) {
    build.errors.push_back(folder.error());
    return build;
  }
  for (const PageFile& file : files) {
    if (!file.hostPath.starts_with(root)) {
      continue;
    }
    if (auto written = folder->Write(file.hostPath.substr(root.size()), file.bytes); !written) {
      build.errors.push_back(written.error());
      return build;
    }
  }
  tools::BuildRequest request;
  request.sources = sources;
  request.output = tools::WorldLocation::GameFolder(scratch.Path() / "built");
  tools::BuildReport report = tools::BuildWorld(request);
  if (!report.errors.empty()) {
    build.errors = std::move(report.errors);
    return build;
  }
  auto built = ReadBuiltFolder(request.output.gameFolder);
  if (!built) {
    build.errors.push_back(built.error());
    return build;
  }
  build.files = std::move(*built);
  return build;
}

}  // namespace

PageBuild BuildPageSources(const std::vector<PageFile>& files, const std::string& root,
                           const std::string& name) {
  try {
    return Build(files, root, name);
  } catch (const std::exception& failure) {
    // The page's own file system refused: a scratch folder, the working folder.
    return PageBuild{.files = {}, .errors = {failure.what()}};
  }
}

}  // namespace wander::app::web
