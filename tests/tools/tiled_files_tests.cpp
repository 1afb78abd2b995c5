// Tests of the readers of Tiled's files: malformed maps in both formats are refused with a
// reason, never read as something else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_bytes.hpp"
#include "support/temp_folder.hpp"
#include "tiled/tiled_files.hpp"

namespace wander::tools::tiled {
namespace {

// One row of the table below. The text is written to a file of this name before it is read, so the
// extension has to suit the format: XML goes under .tmx and JSON under .tmj. The row's "what" is
// only the label a failure is traced by.
struct Malformed {
  const char* what;
  const char* file;
  const char* text;
  const char* reason;  // a part of the error, or of the layer's data problem
};

// A row may fail as a whole file or only in the data of its layer; the test takes either. A row
// that still reads as a map must hold exactly one layer, because that layer is where the reason is
// looked for.
const Malformed Cases[] = {
    {"XML cut short", "a.tmx", "<map width=\"20\"><layer", "not well-formed XML"},
    {"XML of something else", "a.tmx", "<tileset/>", "no <map> element"},
    {"JSON cut short", "a.tmj", "{\"type\":\"map\",", "not a JSON object"},
    {"JSON array", "a.tmj", "[1,2]", "not a JSON object"},
    {"JSON of a tileset", "a.tmj", "{\"type\":\"tileset\"}", "its \"type\" is not \"map\""},
    {"CSV with junk", "a.tmx",
     "<map><layer name=\"t\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,x</data></layer>"
     "</map>",
     "\"x\", which is no tile id"},
    {"base64 with junk", "a.tmx",
     "<map><layer name=\"t\" width=\"1\" height=\"1\"><data encoding=\"base64\">AQ*A</data>"
     "</layer></map>",
     "not base64"},
    {"zlib that is not", "a.tmx",
     "<map><layer name=\"t\" width=\"1\" height=\"1\"><data encoding=\"base64\" "
     "compression=\"zlib\">AQAAAA==</data></layer></map>",
     "cannot be unpacked"},
    {"zstd", "a.tmx",
     "<map><layer name=\"t\" width=\"1\" height=\"1\"><data encoding=\"base64\" "
     "compression=\"zstd\">AQAAAA==</data></layer></map>",
     "\"zstd\" is not supported"},
    {"chunks", "a.tmj",
     "{\"type\":\"map\",\"layers\":[{\"type\":\"tilelayer\",\"name\":\"t\",\"chunks\":[]}]}",
     "chunks"},
    {"JSON tile id below zero", "a.tmj",
     "{\"type\":\"map\",\"layers\":[{\"type\":\"tilelayer\",\"name\":\"t\",\"data\":[-1]}]}",
     "-1, which is no tile id"},
    {"JSON layer without data", "a.tmj",
     "{\"type\":\"map\",\"layers\":[{\"type\":\"tilelayer\",\"name\":\"t\"}]}", "no data"},
    // Declared sizes are refused before anything is made for them: once, these took 1.5 GB.
    {"a zlib layer declaring 20000 x 20000 cells", "a.tmx",
     "<map><layer name=\"t\" width=\"20000\" height=\"20000\"><data encoding=\"base64\" "
     "compression=\"zlib\">eJztwTEBAAAAwqD1T20ND6AAAAAAAAAAAAA=</data></layer></map>",
     "the layer is 20000 x 20000 cells; a map has 20 x 12 = 240"},
    {"a CSV layer declaring 60000 x 60000 cells", "a.tmj",
     "{\"type\":\"map\",\"layers\":[{\"type\":\"tilelayer\",\"name\":\"t\",\"width\":60000,"
     "\"height\":60000,\"encoding\":\"csv\",\"data\":\"1,1\"}]}",
     "the layer is 60000 x 60000 cells"},
    {"a width beyond any whole number", "a.tmj",
     "{\"type\":\"map\",\"layers\":[{\"type\":\"tilelayer\",\"name\":\"t\",\"width\":1e300,"
     "\"height\":1,\"data\":[1]}]}",
     "cells; a map has 20 x 12"},
};

// A refusal of the whole file comes back as the error of the result. Trouble inside a layer's data
// leaves a readable map and is kept in that layer's dataProblem, so both places feed the same
// check.
TEST(TiledFiles, MalformedMapsAreRefusedWithAReason) {
  for (const Malformed& malformed : Cases) {
    SCOPED_TRACE(malformed.what);
    testing::TempFolder folder;
    testing::WriteFile(folder.Path() / malformed.file, malformed.text);
    auto map = ReadTiledMap(folder.Path() / malformed.file);
    std::string reason = map ? std::string() : map.error();
    if (map) {
      ASSERT_EQ(map->layers.size(), 1u);
      reason = map->layers[0].dataProblem;
    }
    // A map that reads without complaint leaves the reason empty, and no expected text is found in
    // an empty string, so silent acceptance fails here too.
    EXPECT_NE(reason.find(malformed.reason), std::string::npos) << reason;
  }
}

TEST(TiledFiles, NestingAndDataBeyondTheDeclaredSizeAreBounded) {
  std::string groups;
  std::string arrays;
  // A hundred levels lie well past the limit of 64 that both messages name.
  for (int k = 0; k < 100; ++k) {
    // Each pass wraps what is there in one more pair, so the XML stays well formed and its depth
    // is the only ground for refusal.
    groups = "<group>" + groups + "</group>";
    // These arrays are opened and not closed. The depth must therefore be noticed on the way in,
    // before the reader comes to the cut end and gives another reason.
    arrays += "[";
  }
  // The flag is true for XML and false for JSON, since text in memory has no extension to go by;
  // the name serves the messages.
  auto groupsDeep = ParseTiledMap("<map>" + groups + "</map>", true, "a.tmx");
  ASSERT_FALSE(groupsDeep);
  EXPECT_NE(groupsDeep.error().find("a.tmx: groups of layers nested deeper than 64"),
            std::string::npos)
      << groupsDeep.error();
  auto arraysDeep = ParseTiledMap("{\"type\":\"map\",\"x\":" + arrays, false, "a.tmj");
  ASSERT_FALSE(arraysDeep);
  EXPECT_NE(arraysDeep.error().find("a.tmj: values nested deeper than 64"), std::string::npos)
      << arraysDeep.error();

  // A layer of one cell with a thousand in its data keeps one more than it declares, to be
  // refused for it, and no more.
  std::string tiles;
  for (int k = 0; k < 1000; ++k) {
    tiles += "<tile gid=\"1\"/>";
  }
  auto map =
      ParseTiledMap("<map><layer width=\"1\" height=\"1\"><data>" + tiles + "</data></layer></map>",
                    true, "a.tmx");
  // Surplus data is no parse error: the map is returned and its layer shows the mismatch.
  ASSERT_TRUE(map) << map.error();
  // One declared cell and one more make 2; the other 998 are dropped.
  EXPECT_EQ(map->layers.at(0).gids.size(), 2u);
}

TEST(TiledFiles, AMissingFileIsNamed) {
  testing::TempFolder folder;
  auto none = ReadTiledMap(folder.Path() / "none.tmx");
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("none.tmx: cannot be read"), std::string::npos) << none.error();
  EXPECT_FALSE(ReadTiledTileset(folder.Path() / "none.tsj"));
  // A pipe is no map: refused at once, never waited on.
  ASSERT_EQ(::mkfifo((folder.Path() / "pipe.tmx").c_str(), 0600), 0);
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a reader that merely opened the path would hang the test instead of failing it.
  auto pipe = ReadTiledMap(folder.Path() / "pipe.tmx");
  ASSERT_FALSE(pipe);
  EXPECT_NE(pipe.error().find("pipe.tmx: cannot be read"), std::string::npos) << pipe.error();
}

}  // namespace
}  // namespace wander::tools::tiled
