// Tests of the tools against hostile files and folders: pictures and files from outside the
// project, pipes where files should be, sizes no world has, links planted where the tools write,
// and files of the user's own in a folder that is built into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "file_bytes.hpp"
#include "sources/world_build.hpp"
#include "sources/world_source.hpp"
#include "sources/world_template.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"
#include "tiled/tiled_project.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::Joined;
using testing::ReadFile;
using testing::WriteFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

testing::ProcessResult Tools(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), WANDER_TOOLS_BINARY);
  return testing::RunProgram(arguments, std::string(), 30);
}

// A folder with the new world's sources in src/, and room beside it (outside/) for what an
// attacker puts out of the sources' reach.
struct Sources {
  Sources() {
    EXPECT_TRUE(WriteTemplate(src));
    fs::create_directories(outside);
    WriteFile(outside / "secret.txt", "not the world's\n");
  }
  testing::TempFolder base;
  fs::path src = base.Path() / "src";
  fs::path outside = base.Path() / "outside";
};

// Only the header of a PNG: the signature and an IHDR chunk declaring width x height.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0dIHDR", 8);
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      png += static_cast<char>((value >> shift) & 0xFF);
    }
  }
  png += std::string("\x08\x03\0\0\0\0\0\0\0", 9);
  return png;
}

struct HostileSource {
  const char* what;
  std::function<void(const Sources&)> plant;
  const char* message;
};

const HostileSource HostileSources[] = {
    {"a pipe for a tile's picture",
     [](const Sources& s) {
       fs::remove(s.src / "tiles" / "grass.txt");
       ASSERT_EQ(::mkfifo((s.src / "tiles" / "grass.txt").c_str(), 0600), 0);
     },
     "grass.txt: is no regular file"},
    {"a link out for a tile's picture",
     [](const Sources& s) {
       fs::remove(s.src / "tiles" / "tree.txt");
       fs::create_symlink(s.outside / "secret.txt", s.src / "tiles" / "tree.txt");
     },
     "tree.txt: lies outside the folder"},
    {"a link out among the files kept verbatim",
     [](const Sources& s) {
       fs::create_directories(s.src / "verbatim");
       fs::create_symlink(s.outside / "secret.txt", s.src / "verbatim" / "portal.dat");
     },
     "portal.dat: lies outside the folder"},
    {"a PNG that declares 60000 x 60000 pixels",
     [](const Sources& s) {
       fs::remove(s.src / "tiles" / "water.txt");
       WriteFile(s.src / "tiles" / "water.png", PngHeader(60000, 60000));
     },
     "the picture is 60000 x 60000 pixels"},
    {"a palette of 2 MB",
     [](const Sources& s) { WriteFile(s.src / "palette.txt", std::string(2 * 1024 * 1024, '\n')); },
     "palette.txt is larger than 1 MB"},
};

TEST(HostileSources, AreRefusedWithTheFileNamedAndNothingOutsideRead) {
  for (const HostileSource& hostile : HostileSources) {
    SCOPED_TRACE(hostile.what);
    Sources sources;
    hostile.plant(sources);
    platform::Result<WorldSource> read = ReadWorldSource(sources.src);
    ASSERT_FALSE(read);
    EXPECT_TRUE(Contains(read.error(), hostile.message)) << read.error();
    EXPECT_FALSE(Contains(read.error(), "not the world's")) << "nothing of the outside is shown";
  }
}

// The bundled world exported as a Tiled project into base/project, with base/outside beside it
// holding a copy of the project's first tile picture.
struct Project {
  Project() {
    tiled::Findings exported = tiled::ExportTiled(testing::BundledDriveC(), project);
    EXPECT_TRUE(exported.Ok()) << Joined(exported.errors);
    fs::create_directories(outside);
    fs::copy_file(project / "tiles" / "grass.png", outside / "grass.png");
  }
  void Edit(const std::string& file, const std::string& from, const std::string& to) const {
    std::string text = ReadFile(project / file);
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    WriteFile(project / file, text.replace(at, from.size(), to));
  }
  testing::TempFolder base;
  fs::path project = base.Path() / "project";
  fs::path outside = base.Path() / "outside";
};

struct HostileProject {
  const char* what;
  std::function<void(const Project&)> plant;
  const char* message;
};

const HostileProject HostileProjects[] = {
    {"a picture's absolute path elsewhere",
     [](const Project& p) {
       p.Edit("tiles.tsx", "source=\"tiles/grass.png\"",
              "source=\"" + (p.outside / "grass.png").string() + "\"");
     },
     "tile id 0: the picture"},
    {"a picture's path above the project",
     [](const Project& p) {
       p.Edit("tiles.tsx", "source=\"tiles/grass.png\"", "source=\"../outside/grass.png\"");
     },
     "tile id 0: the picture"},
    {"a picture that is a link out",
     [](const Project& p) {
       fs::remove(p.project / "tiles" / "grass.png");
       fs::create_symlink(p.outside / "grass.png", p.project / "tiles" / "grass.png");
     },
     "tile id 0: the picture"},
    {"a picture that is a pipe",
     [](const Project& p) {
       fs::remove(p.project / "tiles" / "grass.png");
       ASSERT_EQ(::mkfifo((p.project / "tiles" / "grass.png").c_str(), 0600), 0);
     },
     "is no regular file"},
    {"a tileset outside the project",
     [](const Project& p) {
       fs::copy_file(p.project / "tiles.tsx", p.outside / "tiles.tsx");
       for (const auto& entry : fs::directory_iterator(p.project / "maps")) {
         std::string text = ReadFile(entry.path());
         std::string from = "source=\"../tiles.tsx\"";
         std::size_t at = text.find(from);
         ASSERT_NE(at, std::string::npos);
         WriteFile(entry.path(),
                   text.replace(at, from.size(), "source=\"../../outside/tiles.tsx\""));
       }
     },
     "its tileset"},
    {"a map that is a pipe",
     [](const Project& p) {
       fs::remove(p.project / "maps" / "cave.tmx");
       ASSERT_EQ(::mkfifo((p.project / "maps" / "cave.tmx").c_str(), 0600), 0);
     },
     "cave.tmx is no regular file"},
};

TEST(HostileTiledProject, ReadsNothingFromOutsideTheProjectAndNeverWaitsOnAPipe) {
  for (const HostileProject& hostile : HostileProjects) {
    SCOPED_TRACE(hostile.what);
    Project project;
    hostile.plant(project);
    testing::TempFolder drive;
    tiled::Findings imported = tiled::ImportTiled(project.project, drive.Path());
    std::string errors = Joined(imported.errors);
    EXPECT_TRUE(Contains(errors, hostile.message)) << errors;
    if (!Contains(hostile.what, "pipe")) {
      EXPECT_TRUE(Contains(errors, "lies outside the folder")) << errors;
    }
    EXPECT_FALSE(fs::exists(drive.Path() / "gd")) << "a refused project writes nothing";
  }
}

TEST(HostileTiledProject, TwentyThousandPortalObjectsAreEachNamedByTheirObject) {
  // Given grass with 20,000 more portal objects on the same cell, which no step can reach past
  // the first: the import names the object of each warning, the portals' names looked up, not
  // searched for one by one in every message.
  Project project;
  std::string objects;
  for (int id = 100; id < 20100; ++id) {
    objects += "  <object id=\"" + std::to_string(id) +
               "\" type=\"portal\" x=\"0\" y=\"0\" width=\"16\" height=\"16\"><properties>"
               "<property name=\"destination\" value=\"woods\"/></properties></object>\n";
  }
  project.Edit("maps/grass.tmx", "</objectgroup>", objects + " </objectgroup>");
  testing::TempFolder drive;
  tiled::Findings imported = tiled::ImportTiled(project.project, drive.Path());
  std::string messages = Joined(imported.errors) + Joined(imported.warnings);
  EXPECT_TRUE(Contains(messages, "maps/grass.tmx: portal object 20099"))
      << messages.substr(0, 2000);
  EXPECT_FALSE(Contains(messages, "portals.txt:")) << "every portal is named by its object";
}

// A link planted in the folder a tool writes into, and what the tool is asked to do there.
struct PlantedLink {
  const char* what;
  const char* link;                  // below the target folder
  bool toFolder;                     // the link leads to a folder outside, else to a file outside
  std::vector<std::string> command;  // SRC and TARGET stand for the folders
  bool succeeds;                     // a link at a file's own name is replaced, not refused
};

const PlantedLink PlantedLinks[] = {
    {"gd/wander of the drive", "gd/wander", true, {"build", "SRC", "-o", "TARGET"}, false},
    {"maps/ of the game folder", "maps", true, {"build", "SRC", "--game-dir", "TARGET"}, false},
    {"tiles/ of the game folder", "tiles", true, {"build", "SRC", "--game-dir", "TARGET"}, false},
    {"a map's own name", "maps/grass.map", false, {"build", "SRC", "--game-dir", "TARGET"}, true},
    {"the tile list's own name",
     "gd/wander/tile.lst",
     false,
     {"build", "SRC", "-o", "TARGET"},
     true},
    {"maps/ of a Tiled project", "maps", true, {"tiled", "export", "SRC", "-o", "TARGET"}, false},
    {"the palette of a Tiled project",
     "colors.pal",
     false,
     {"tiled", "export", "SRC", "-o", "TARGET"},
     true},
    {"the old scratch name of the palette",
     "colors.pal.part",
     false,
     {"tiled", "export", "SRC", "-o", "TARGET"},
     true},
    {"previews' own name",
     "grass.png",
     false,
     {"build", "SRC", "--game-dir", "game", "--preview", "TARGET"},
     true},
};

TEST(ToolWrites, ALinkPlantedInTheTargetIsNeverWrittenThrough) {
  for (const PlantedLink& planted : PlantedLinks) {
    SCOPED_TRACE(planted.what);
    Sources sources;
    fs::path target = sources.base.Path() / "target";
    fs::path link = target / planted.link;
    fs::create_directories(link.parent_path());
    fs::path victim = planted.toFolder ? sources.outside / "folder" : sources.outside / "file";
    if (planted.toFolder) {
      fs::create_directories(victim);
    } else {
      WriteFile(victim, "the user's own\n");
    }
    fs::create_symlink(victim, link);
    std::vector<std::string> command;
    for (const std::string& argument : planted.command) {
      command.push_back(argument == "SRC"      ? sources.src.string()
                        : argument == "TARGET" ? target.string()
                        : argument == "game"   ? (sources.base.Path() / "game").string()
                                               : argument);
    }

    testing::ProcessResult run = Tools(command);

    EXPECT_EQ(run.exitStatus, planted.succeeds ? 0 : 1) << run.errors;
    if (planted.toFolder) {
      EXPECT_TRUE(fs::is_empty(victim)) << "nothing is written into the folder outside";
      EXPECT_TRUE(Contains(run.errors, "a link or a file stands where a folder should be"))
          << run.errors;
    } else {
      EXPECT_EQ(ReadFile(victim), "the user's own\n") << "the file outside keeps its bytes";
    }
  }
}

struct UserFile {
  const char* what;
  const char* file;  // below the game folder, written before the build
  bool replace;      // the build is given --replace
  int status;        // of the build
  bool kept;         // the file is there after the build
  const char* said;  // a part of what the build says, on its output or its errors
};

const UserFile UserFiles[] = {
    {"a map of the user's own", "maps/mine.map", false, 1, true,
     "holds files no build made, which the game would take into the world: maps/mine.map; move "
     "them away, or build with --replace to remove them"},
    {"a tile of the user's own", "tiles/MINE.GRH", false, 1, true, "tiles/MINE.GRH"},
    {"a map of the user's own, with --replace", "maps/mine.map", true, 0, false,
     "removed GAME/maps/mine.map: this build does not make it"},
    {"a note of the user's own", "maps/notes.txt", false, 0, true, "built "},
};

TEST(ToolWrites, BuildRemovesOnlyFilesABuildMadeUnlessTold) {
  for (const UserFile& user : UserFiles) {
    SCOPED_TRACE(user.what);
    Sources sources;
    fs::path game = sources.base.Path() / "game";
    fs::create_directories((game / user.file).parent_path());
    WriteFile(game / user.file, "the user's own\n");
    std::vector<std::string> command = {"build", sources.src.string(), "--game-dir", game.string()};
    if (user.replace) {
      command.push_back("--replace");
    }

    testing::ProcessResult run = Tools(command);

    EXPECT_EQ(run.exitStatus, user.status) << run.errors;
    EXPECT_EQ(fs::exists(game / user.file), user.kept);
    std::string said = user.said;
    if (std::size_t at = said.find("GAME"); at != std::string::npos) {
      said.replace(at, 4, game.string());
    }
    EXPECT_TRUE(Contains(run.output + run.errors, said)) << run.output << run.errors;
    if (user.status != 0) {
      EXPECT_FALSE(fs::exists(game / "portal.dat")) << "a refused build writes nothing";
    }
  }
}

TEST(ToolWrites, ATileABuildMadeIsRemovedAndNamedWhenTheSourcesDropIt) {
  // Given a world built with an extra tile, rock, which the sources then drop again.
  Sources sources;
  fs::path game = sources.base.Path() / "game";
  std::string manifest = ReadFile(sources.src / "tiles.manifest");
  WriteFile(sources.src / "tiles.manifest", manifest + "rock 1\n");
  fs::copy_file(sources.src / "tiles" / "grass.txt", sources.src / "tiles" / "rock.txt");
  ASSERT_EQ(Tools({"build", sources.src.string(), "--game-dir", game.string()}).exitStatus, 0);
  ASSERT_TRUE(fs::exists(game / "tiles" / "rock.grh"));
  WriteFile(sources.src / "tiles.manifest", manifest);
  fs::remove(sources.src / "tiles" / "rock.txt");

  testing::ProcessResult again =
      Tools({"build", sources.src.string(), "--game-dir", game.string()});

  ASSERT_EQ(again.exitStatus, 0) << again.errors;
  EXPECT_FALSE(fs::exists(game / "tiles" / "rock.grh"));
  EXPECT_TRUE(Contains(again.output, "removed " + (game / "tiles" / "rock.grh").string() +
                                         ": this build does not make it"))
      << again.output;
}

}  // namespace
}  // namespace wander::tools
