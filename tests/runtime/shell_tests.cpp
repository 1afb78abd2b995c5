// Tests of the built-in command interpreter: cd, dir with its order, redirection and failures.
#include "runtime/shell.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.hpp"
#include "support/temp_folder.hpp"
#include "support/test_hosts.hpp"

namespace wander::runtime {
namespace {

using testing::ErrorNumberOf;

// Drive C with the game folder as the current folder, and tiles whose order by age differs
// from their order by name.
struct Shell {
  // Lower numbers given to SetModified mean older files, so oldest first the four listed tiles are
  // water (5), SAND.GRH and tree (both 20), then Grass (30). The two oldest names ending in .grh,
  // the long name (2) and the folder (3), would head a listing by age if they were let through.
  Shell() {
    folder.Write("gd/wander/tiles/water.grh", "w");
    folder.Write("gd/wander/tiles/Grass.grh", "g");
    folder.Write("gd/wander/tiles/SAND.GRH", "s");
    folder.Write("gd/wander/tiles/tree.grh", "t");
    folder.Write("gd/wander/tiles/readme.txt", "r");
    // The space and the nine letters do not fit a DOS 8.3 name, so the listings expected below
    // leave this file out.
    folder.Write("gd/wander/tiles/long name.grh", "invisible");
    folder.Write("gd/wander/tiles/chars/up.grh", "u");
    // A folder whose own name matches *.grh, which shows that a listing holds files only.
    folder.MakeFolder("gd/wander/tiles/folder.grh");
    folder.SetModified("gd/wander/tiles/water.grh", 5);
    folder.SetModified("gd/wander/tiles/Grass.grh", 30);
    folder.SetModified("gd/wander/tiles/SAND.GRH", 20);
    folder.SetModified("gd/wander/tiles/tree.grh", 20);  // as old as SAND.GRH: by name then
    folder.SetModified("gd/wander/tiles/readme.txt", 1);
    folder.SetModified("gd/wander/tiles/long name.grh", 2);
    folder.SetModified("gd/wander/tiles/folder.grh", 3);
    // Relative paths such as tiles\*.grh and a bare tile.lst are resolved from here.
    machine.drive.SetCurrentFolder({'C', {"GD", "WANDER"}});
  }
  // Runs a command; gives what it printed on the console.
  std::string Run(const Text& command) {
    // Clearing first keeps the output of an earlier command on the same machine out of this
    // result.
    host.output.text.clear();
    RunShellCommand(machine, command);
    return host.output.text;
  }

  // The order of these members matters: host is built from folder's path, and machine refers into
  // host, so each needs the one before it.
  testing::TempFolder folder;
  testing::FolderMachine host{folder.Path()};
  Machine& machine = host.machine;
};

// Oldest first by the times 5, 20, 20 and 30; the tie at 20 puts SAND before TREE.
const std::string ByAge = "WATER.GRH\r\nSAND.GRH\r\nTREE.GRH\r\nGRASS.GRH\r\n";
// Names are listed in upper case, whatever case the host file has, and are sorted in that form.
const std::string ByName = "GRASS.GRH\r\nSAND.GRH\r\nTREE.GRH\r\nWATER.GRH\r\n";
// README.TXT joins in because no pattern limits the extension. The long name and the folders chars
// and folder.grh still stay out.
const std::string AllByName = "GRASS.GRH\r\nREADME.TXT\r\nSAND.GRH\r\nTREE.GRH\r\nWATER.GRH\r\n";

TEST(RunShellCommand, ListsTileFilesIntoTheListingFile) {
  struct Case {
    Text command;
    std::string listing;
  };
  // Switches may stand before the pattern, stick to it, or follow the redirection target. In
  // ">tile.lst/b/od" the slash therefore ends the file name. Without /o the order is by name.
  const Case cases[] = {
      {"dir c:\\gd\\wander\\tiles\\*.grh > tile.lst /b/od", ByAge},
      {"DIR C:\\GD\\WANDER\\TILES\\*.GRH /B /O:D > TILE.LST", ByAge},
      {"dir tiles\\*.grh/b/od>tile.lst", ByAge},
      {"dir /OD tiles\\*.grh >tile.lst", ByAge},
      {"dir tiles\\*.grh >tile.lst/b/od", ByAge},
      {"dir c:\\gd\\wander\\tiles\\*.grh > tile.lst /b", ByName},
      {"dir tiles\\*.grh /b/on > tile.lst", ByName},
      {"dir tiles\\*.grh > tile.lst", ByName},
      {"dir tiles > tile.lst /b", AllByName},  // a folder: all of its files
      {"dir tiles\\ > tile.lst /b", AllByName},
      {"dir tiles\\s* > tile.lst", "SAND.GRH\r\n"},  // no extension given: any extension
      {"dir tiles\\????.* > tile.lst /b", "SAND.GRH\r\nTREE.GRH\r\n"},
      {"dir tiles\\*.g?h > tile.lst /b/od", ByAge},
      {"dir tiles\\*.txt > c:\\gd\\wander\\tile.lst", "README.TXT\r\n"},
      {"cd > tile.lst", "C:\\GD\\WANDER\r\n"},
  };
  for (const Case& c : cases) {
    // A new drive for each case, so that a TILE.LST left by an earlier command cannot satisfy the
    // check.
    Shell shell;
    EXPECT_EQ(shell.Run(c.command), "") << c.command;
    // A new file takes the name as DOS spells it.
    EXPECT_EQ(shell.folder.Read("gd/wander/TILE.LST"), c.listing) << c.command;
    // Asked for what it would write, it gives the same listing and writes and prints nothing.
    Shell look;
    // A second machine is used because the first already has the file, which would hide an
    // unwanted write by ShellCommandOutput.
    EXPECT_EQ(ShellCommandOutput(look.machine, c.command), c.listing) << c.command;
    EXPECT_EQ(look.host.output.text, "") << c.command;
    EXPECT_FALSE(std::filesystem::exists(look.folder.Path() / "gd/wander/TILE.LST")) << c.command;
  }
}

TEST(RunShellCommand, PrintsTheListingWithoutRedirection) {
  Shell shell;
  EXPECT_EQ(shell.Run("dir tiles\\*.grh /b/od"), ByAge);
  EXPECT_FALSE(std::filesystem::exists(shell.folder.Path() / "gd/wander/TILE.LST"));
}

// The message goes to the console although the output is redirected, and the target is still
// emptied. A reader of the list then finds no entries rather than the old ones.
TEST(RunShellCommand, LeavesAnEmptyListingWhenNothingMatches) {
  const Text commands[] = {
      "dir tiles\\*.xyz > tile.lst /b/od",
      "dir c:\\nowhere\\*.grh > tile.lst /b/od",
      "dir tiles\\chars\\*.pcx > tile.lst",
      "dir tiles\\a|b > tile.lst",
  };
  for (const Text& command : commands) {
    Shell shell;
    // The old file is spelled in lower case and read back under that spelling, so the command has
    // to empty the existing host file, not create TILE.LST beside it.
    shell.folder.Write("gd/wander/tile.lst", "OLD.GRH\r\n");
    EXPECT_EQ(shell.Run(command), "File not found\r\n") << command;
    EXPECT_EQ(shell.folder.Read("gd/wander/tile.lst"), "") << command;
  }
}

TEST(RunShellCommand, ChangesTheCurrentFolder) {
  struct Case {
    Text command;
    std::string folder;
    std::string printed;
  };
  // The start is C:\GD\WANDER, two levels deep, so "cd .." gives C:\GD while "cd ..\..\.." would
  // climb above the root and is refused. A path is optional: "cd" and "cd c:" print the current
  // folder and change nothing.
  const Case cases[] = {
      {"cd c:\\gd\\Wander\\tiles", "C:\\GD\\WANDER\\TILES", ""},
      {"CD \\gd", "C:\\GD", ""},
      {"cd ..", "C:\\GD", ""},
      {"cd..", "C:\\GD", ""},
      {"cd\\", "C:\\", ""},
      {"chdir tiles\\chars", "C:\\GD\\WANDER\\TILES\\CHARS", ""},
      {"cd  tiles\\  ", "C:\\GD\\WANDER\\TILES", ""},
      {"cd", "C:\\GD\\WANDER", "C:\\GD\\WANDER\r\n"},
      {"cd c:", "C:\\GD\\WANDER", "C:\\GD\\WANDER\r\n"},
      {"cd c:\\missing", "C:\\GD\\WANDER", "Invalid directory\r\n"},
      {"cd tiles\\water.grh", "C:\\GD\\WANDER", "Invalid directory\r\n"},
      {"cd ..\\..\\..", "C:\\GD\\WANDER", "Invalid directory\r\n"},
      {"cd t*", "C:\\GD\\WANDER", "Invalid directory\r\n"},
      {"cd d:\\", "C:\\GD\\WANDER", "Invalid drive specification\r\n"},
  };
  for (const Case& c : cases) {
    Shell shell;
    EXPECT_EQ(shell.Run(c.command), c.printed) << c.command;
    // Checked for the refused commands too, which must leave the folder where it was.
    EXPECT_EQ(shell.machine.drive.CurrentFolder().ToString(), c.folder) << c.command;
  }
}

TEST(RunShellCommand, ReportsWhatItCannotDoAndGoesOn) {
  struct Case {
    Text command;
    std::string printed;
  };
  // Any slash starts a switch, so "tiles/" is a bad switch and not a folder. A drive other than C
  // has its own message in the pattern, but as a redirection target it is denied like the other
  // unusable targets.
  const Case cases[] = {
      {"format c:", "Bad command or file name\r\n"},
      {"cdx", "Bad command or file name\r\n"},
      {"c:\\command.com /c dir", "Bad command or file name\r\n"},
      {"", ""},
      {"   ", ""},
      {"dir /w", "Invalid switch\r\n"},
      {"dir /o-d", "Invalid switch\r\n"},
      {"dir tiles/", "Invalid switch\r\n"},
      {"dir tiles\\*.grh maps", "Too many parameters\r\n"},
      {"dir d:\\*.grh", "Invalid drive specification\r\n"},
      {"dir tiles\\*.grh > nowhere\\tile.lst", "Access denied\r\n"},
      {"dir tiles\\*.grh > *.lst", "Access denied\r\n"},
      {"dir tiles\\*.grh > d:\\tile.lst", "Access denied\r\n"},
      {"dir tiles\\*.grh > tiles", "Access denied\r\n"},  // a folder
      {"dir tiles\\*.grh >", "Access denied\r\n"},
  };
  for (const Case& c : cases) {
    Shell shell;
    EXPECT_EQ(shell.Run(c.command), c.printed) << c.command;
    EXPECT_EQ(shell.machine.drive.CurrentFolder().ToString(), "C:\\GD\\WANDER") << c.command;
  }
}

TEST(RunShellCommand, TakesAtMost124Characters) {
  const Text command = "cd c:\\gd\\Wander\\tiles";
  Shell shell;
  // The command has 21 characters, so 103 spaces bring it to exactly 124, the longest line
  // accepted.
  shell.Run(command + Text(124 - command.size(), ' '));
  EXPECT_EQ(shell.machine.drive.CurrentFolder().ToString(), "C:\\GD\\WANDER\\TILES");
  try {
    // "cd .." has 5 characters and 120 spaces make 125, one too many. This raises a RuntimeError,
    // unlike the refusals above, which only print a message.
    shell.Run("cd .." + Text(125 - 5, ' '));
    FAIL() << "no failure";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), ErrorNumber::IllegalFunctionCall);
    EXPECT_EQ(error.FailingOperation(), Operation::RunShellCommand);
  }
  // Had the long command run, the folder would now be C:\GD\WANDER; the length is judged before
  // anything is carried out.
  EXPECT_EQ(shell.machine.drive.CurrentFolder().ToString(), "C:\\GD\\WANDER\\TILES");
}

}  // namespace
}  // namespace wander::runtime
