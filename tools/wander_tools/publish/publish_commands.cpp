// The subcommand of wander-tools that publishes a world on the web: publish.
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/common/bounded_read.hpp"
#include "app/common/whole_file.hpp"
#include "check/check.hpp"
#include "cli.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/zip/zip_directory.hpp"
#include "publish/publish.hpp"
#include "sources/world_build.hpp"
#include "sources/world_pack.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// The bytes of the world file to publish, checked as the page will read it.
platform::Result<std::string> WorldFileBytes(const std::string& name) {
  // A read problem and an absent file are told apart, because only the first brings its own
  // message.
  auto read = app::ReadBoundedFile(name, platform::zip::MaxArchiveBytes, "the world file");
  if (!read || !*read) {
    return platform::Problem{read ? "the world file " + name + " does not exist" : read.error()};
  }
  std::string bytes = std::move(**read);
  // The directory is read only as a test: its entries are dropped and the bytes are returned as
  // they were read.
  if (auto entries = platform::zip::ReadZipDirectory(bytes); !entries) {
    return platform::Problem{name + " is no world file: " + entries.error()};
  }
  return bytes;
}

// The world file of the world publish names: the file itself, or the world packed (a sources
// folder built first) into a scratch folder.
platform::Result<std::string> PublishedWorld(const Settings& settings) {
  std::error_code ignored;
  // An existing file is published as it stands, without packing. Everything else, a name that does
  // not exist included, goes on to PackSource, which has to report it.
  if (fs::is_regular_file(settings.sources, ignored)) {
    return WorldFileBytes(settings.sources);
  }
  // built is declared out here because it may come to own the folder that location points to; it
  // has to live until PackWorld has read the world.
  std::unique_ptr<ScratchFolder> built;
  auto location = PackSource(settings, built);
  if (!location) {
    // The empty text is a signal to RunPublish: the reason has been reported, so it only returns
    // the exit status and prints no second message.
    return platform::Problem{""};  // said already
  }
  ScratchFolder scratch;
  PackRequest request{.world = *location, .output = scratch.Path() / "world.wander", .info = {}};
  PackReport report = PackWorld(request);
  // Notes come before the test for an error, so they are told even when packing fails. Diagnostics
  // of the check are printed only for a world that was packed, and do not stop the publishing.
  for (const std::string& note : report.notes) {
    platform::ReportProblem("wander-tools", "note: " + note);
  }
  if (!report.error.empty()) {
    return platform::Problem{report.error};
  }
  if (!report.check.diagnostics.empty()) {
    std::cout << FormatText(report.check);
  }
  // The packed file passes the same test as a file given by name. Its bytes are in memory before
  // scratch goes out of scope, so nothing returned depends on the folder.
  return WorldFileBytes(request.output.string());
}

// The world is made ready before the page is looked for, and nothing is written to the output
// until both are there. Problems with the world's file or its packing give Failed; a page that
// cannot be found gives OptionProblem, as does a source that PackSource refused.
int RunPublish(const Settings& settings) {
  auto world = PublishedWorld(settings);
  if (!world) {
    if (world.error().empty()) {
      return OptionProblem;
    }
    platform::ReportProblem("wander-tools", world.error());
    return Failed;
  }
  std::error_code ignored;
  // On Linux this link names the running program, however it was started. When it cannot be read
  // the path is empty, and FindPage then skips the installed page.
  auto page = FindPage(settings.page, fs::read_symlink("/proc/self/exe", ignored));
  if (!page) {
    platform::ReportProblem("wander-tools", page.error());
    return OptionProblem;
  }
  // The same output option names a file here and a folder further down; which one it is depends on
  // this flag alone.
  if (settings.singleFile) {
    auto html = SingleFilePage(*page, *world);
    if (!html) {
      platform::ReportProblem("wander-tools", html.error());
      return Failed;
    }
    if (auto written = app::WriteFileWhole(settings.output, *html); !written) {
      platform::ReportProblem("wander-tools", written.error());
      return Failed;
    }
    std::cout << "wrote " << settings.output << ": the world " << settings.sources
              << " in one page that plays opened from disk\n";
    return 0;
  }
  if (auto written = WriteSite(*page, *world, settings.output); !written) {
    platform::ReportProblem("wander-tools", written.error());
    return Failed;
  }
  std::cout << "wrote the site " << settings.output << ": " << settings.output
            << "/index.html plays " << settings.sources << " on any static web server\n";
  return 0;
}

}  // namespace

void AddPublishCommands(CommandLine& line) {
  // The options and the handler are bound to the command line's own settings, not to a local copy,
  // so they remain valid after this function returns, for as long as line lives.
  Settings& settings = line.settings;
  Command publish = line.Add(
      line.program, "publish",
      "Publish a world on the web: a static site (the page, the game for the browser and the "
      "world file as its world.zip) that plays the world at SITE/index.html on any web server, "
      "or with --single-file one HTML file with everything inside that plays when opened from "
      "disk. The page comes from the installed game (share/wander/web), or from the web build "
      "of the source tree (scripts/web.sh --no-serve).",
      [&] { return RunPublish(settings); });
  publish
      .Add("WORLD", settings.sources,
           "The world: a world file (.wander or .zip), a game folder, a drive C or world "
           "sources (packed as pack does)")
      .Required();
  publish
      .Add("-o,--output", settings.output,
           "The site's folder, or the .html file with --single-file")
      .Required()
      .TypeName("SITE");
  publish.Flag("--single-file", settings.singleFile,
               "Write one .html file with the page, the game and the world inside it");
  publish.Add("--page", settings.page, "Take the page's files from this folder").TypeName("DIR");
}

}  // namespace wander::tools
