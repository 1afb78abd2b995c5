// wander-tools publish, on a stand-in page: the site carries the page and the world packed from a
// folder, and the single file holds every script inline, none able to end its own tag early.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/zip/zip_directory.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;

// Runs the publish command as a separate process and reads back what it leaves on disk. WritePage
// lays out a small page in a temporary folder, Publish runs the command on it, and ReadAll takes
// the results as raw bytes, a file that cannot be opened reading as empty. A folder site is
// compared with the page file by file, while a single HTML file is searched for the inlined text.
// The page has to be written before Publish runs, since the command line names its folder.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page of the shape the web build writes, its script holding the text that would close a tag.
void WritePage(const testing::TempFolder& folder, const std::string& scriptName = "page.js") {
  // Only the src of the first script follows scriptName; page.js is written under its own name
  // regardless, so another name points at a file that WritePage does not make.
  folder.Write("page/index.html",
               "<html><head><link rel=\"stylesheet\" href=\"page.css\">"
               "<link rel=\"manifest\" href=\"site.webmanifest\"></head><body>"
               "<script src=\"" +
                   scriptName +
                   "\"></script>"
                   "<script src=\"wander.js\" async></script></body></html>");
  folder.Write("page/page.css", "body { color: red; }");
  folder.Write("page/page.js", "const text = '</script>';");
  folder.Write("page/wander.js", "var loaded = 1;");
  // The explicit length keeps the leading zero byte; built from the bare literal, the string would
  // end there and be empty.
  folder.Write("page/wander.wasm", std::string("\0asm", 4));
  // This text is no zip archive, so a site that merely copied it would fail when its world.zip is
  // read as one.
  folder.Write("page/world.zip", "the page's own world");
}

testing::ProcessResult Publish(const testing::TempFolder& folder, std::vector<std::string> more) {
  std::vector<std::string> arguments{WANDER_TOOLS_BINARY, "publish", "--page",
                                     (folder.Path() / "page").string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return testing::RunProgram(arguments);
}

TEST(Publish, ASiteOfAFolderCarriesThePageAndTheWorldPacked) {
  testing::TempFolder folder;
  WritePage(folder);
  fs::path site = folder.Path() / "site";
  auto run = Publish(folder, {testing::BundledDriveC().string(), "-o", site.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  // Each page file has content, so a copy missing from the site reads as empty and fails the
  // comparison. world.zip is left out because it must differ from the page's.
  for (const char* name : {"index.html", "page.css", "page.js", "wander.js", "wander.wasm"}) {
    EXPECT_EQ(ReadAll(site / name), ReadAll(folder.Path() / "page" / name)) << name;
  }
  auto entries = platform::zip::ReadZipDirectory(ReadAll(site / "world.zip"));
  ASSERT_TRUE(entries) << entries.error();
  bool hasInfo = false;
  for (const auto& entry : *entries) {
    hasInfo = hasInfo || entry.path == "world.json";
  }
  EXPECT_TRUE(hasInfo);
}

TEST(Publish, TheSingleFileHoldsEveryScriptAndStyleInline) {
  testing::TempFolder folder;
  WritePage(folder);
  // Write is used here for the path it returns; pack then has to fill a file that already exists.
  fs::path world = folder.Write("mine.wander", "");
  // The world file: the bundled world packed.
  ASSERT_EQ(testing::RunProgram({WANDER_TOOLS_BINARY, "pack", "--drive-c",
                                 testing::BundledDriveC().string(), "-o", world.string()})
                .exitStatus,
            0);
  fs::path single = folder.Path() / "mine.html";
  auto run = Publish(folder, {world.string(), "--single-file", "-o", single.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  std::string html = ReadAll(single);
  // The leading space makes this match an attribute, so one script tag still pointing at a file is
  // enough to fail.
  EXPECT_EQ(html.find(" src="), std::string::npos) << html.substr(0, 300);
  EXPECT_EQ(html.find("manifest"), std::string::npos);
  EXPECT_NE(html.find("<style>body { color: red; }</style>"), std::string::npos);
  // The four bytes 00 61 73 6D of wander.wasm in base64: the first three give AGFz, the last gives
  // bQ==.
  EXPECT_NE(html.find("window.wanderInline = {wasm: \"AGFzbQ==\""), std::string::npos);
  // In a JavaScript string \/ means the same as /, so the script's value is unchanged, yet the
  // HTML parser no longer sees a closing tag inside it.
  EXPECT_NE(html.find("const text = '<\\/script>';"), std::string::npos);
  EXPECT_NE(html.find("var loaded = 1;"), std::string::npos);
}

TEST(Publish, RefusesAPageScriptFromElsewhereAndNoWorld) {
  testing::TempFolder folder;
  WritePage(folder, "../elsewhere.js");
  fs::path single = folder.Path() / "mine.html";
  auto run =
      Publish(folder, {testing::BundledDriveC().string(), "--single-file", "-o", single.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errors.find("is not beside it"), std::string::npos) << run.errors;
  // A refusal must leave no output behind, not even a partial page.
  EXPECT_FALSE(fs::exists(single));
  run = Publish(folder, {(folder.Path() / "none").string(), "-o", single.string()});
  // A world that does not exist gives status 2, apart from the status 1 of a page that cannot be
  // inlined.
  EXPECT_EQ(run.exitStatus, 2) << run.errors;
}

}  // namespace
}  // namespace wander::tools
