// The small world "wander-tools new" writes: its own art, two maps and a portal, with remarks
// that explain each file.
#include "world_template.hpp"

#include <map>

#include "app/common/target_folder.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// Holds the text of a complete starter world as string constants and writes it into a folder. The
// constants depend on each other: pictures use the characters of the legend, the legend points
// into the palette, and the maps name tiles of the manifest. TemplateFiles gathers them under
// their relative paths, after the helpers below have completed the palette and built the four hero
// pictures. WriteTemplate then checks the folder, opens it and writes the entries one by one.
const char* const Readme = R"(# A world of your own

These are the sources of a small world: two maps joined by a portal. Edit any file in any text
editor (every line starting with # is a remark), then build and play it:

  wander-tools build . -o ../mydrive      # checks everything, names file and line of a mistake
  wander-tools check --drive-c ../mydrive # reads the built world as the game does
  wander --drive-c ../mydrive             # plays it

palette.txt     the 256 colours
legend.txt      the characters of the pictures and the colours they stand for
tiles.manifest  the tiles in number order, and which of them block the hero
tiles/*.txt     the tile pictures, 16 x 16 characters (or tiles/NAME.png)
sprites/*.txt   the hero, facing up, right, down and left
map_legend.txt  the characters of the maps and the tiles they stand for
maps/*.txt      the maps, 12 rows of 20 cells; the game starts on grass, row 8, column 8
portals.txt     the portals of each map

docs/world-making.md tells everything about each file.
)";

// Holds just colours 0 to 16; FullPalette appends the rest. The text must end with a line break,
// because the appended text starts with a line of its own.
const char* const Palette = R"(# The 256 colours: index, red, green, blue, each 0..63, and a name.
# Colours 2 and 10 are tinted by the hour when the game starts (morning, day, evening, night):
# paint the ground with 10 and its light with 2. At night 10 turns dark grey and 2 violet, so
# the meadow goes dark under violet glints; a field painted with 2 alone glows violet all night.
0 0 0 0 black
1 0 10 42 deep water
2 0 42 0 light on the grass (tinted by the hour)
3 0 42 42 cyan
4 48 6 6 red shirt
5 42 0 42 magenta
6 32 20 8 brown
7 42 42 42 light grey
8 21 21 21 pebble grey
9 20 32 63 light water
10 0 30 0 grass (tinted by the hour)
11 21 63 63 light cyan
12 63 21 21 light red
13 63 46 34 skin
14 56 48 28 sand
15 63 63 63 white
16 0 20 4 leaf shade (keeps its colour at every hour)
)";

// Each character drawn in the pictures below needs a line here, except ".", which shows the tile
// underneath. For example "g" stands for colour 10, which the palette gives as 0 30 0.
const char* const Legend =
    R"(# The characters of the pictures: a character, a space, a colour of palette.txt.
# In a picture that begins with "over TILE", "." is a pixel that shows that tile.
g 10 grass
, 2 light on the grass
l 2 leaves, in the light
L 16 leaves in their shade
y 14 sand
o 8 pebble
w 1 deep water
W 9 light water
h 6 brown: hair, trunk
k 13 skin
e 0 eyes
r 4 shirt
b 1 trousers
)";

// The position of a name is its tile number, counted from 1: grass 1, path 2, water 3, tree 4.
// Each name must have its picture under tiles/ in TemplateFiles.
const char* const Manifest =
    R"(# The tiles in number order: the name (the picture is tiles/NAME.txt), then 1 if the hero
# cannot enter it, else 0. The game numbers tiles by the age of their files, and build stamps
# the files in this order, so add a new tile at the END: inserting one renumbers the rest.
grass 0
path 0
water 1
tree 1
)";

// This picture is also the ground under the tree and the four hero pictures, which are drawn "over
// grass", so a change here shows in those too.
const char* const Grass =
    R"(# Grass, in colour 10 with glints of 2: both change with the hour, and 10 is dark at night.
gggggggggggggggg
gg,ggggggggg,ggg
gggggggggggggggg
ggggg,gggggggggg
gggggggggg,ggggg
g,gggggggggggggg
gggggggggggggg,g
gggg,ggggggggggg
gggggggg,ggggggg
gggggggggggggggg
gg,gggggggggg,gg
gggggggggggggggg
ggggggg,gggggggg
gggggggggggg,ggg
g,gggggggggggggg
gggggg,ggggggggg
)";

const char* const Path = R"(# A sandy path.
yyyyyyyyyyyyyyyy
yyyoyyyyyyyyyyyy
yyyyyyyyyyyoyyyy
yyyyyyyyyyyyyyyy
yoyyyyyyyyyyyyyy
yyyyyyyoyyyyyyyy
yyyyyyyyyyyyyyoy
yyyyyyyyyyyyyyyy
yyyyoyyyyyyyyyyy
yyyyyyyyyyyyyyyy
yyyyyyyyyyoyyyyy
yyoyyyyyyyyyyyyy
yyyyyyyyyyyyyyyy
yyyyyyyyoyyyyyyy
yyyyyyyyyyyyyoyy
yyyyyyyyyyyyyyyy
)";

const char* const Water = R"(# Water: the hero cannot enter it (1 in tiles.manifest).
wwwwwwwwwwwwwwww
wwWWwwwwwwwwwwww
wwwwWWwwwwwwWWww
wwwwwwwwwwwwwwWW
wwwwwwwwWWwwwwww
wwwwwwwwwwWWwwww
WWwwwwwwwwwwwwww
wwWWwwwwwwwwwwww
wwwwwwwwwwwwWWww
wwwwwwWWwwwwwwWW
wwwwwwwwWWwwwwww
wwwwwwwwwwwwwwww
wwWWwwwwwwwwwwww
wwwwWWwwwwwwwWWw
wwwwwwwwwwwwwwww
wwwwwwwwWWwwwwww
)";

// The line "over grass" has to stand before the rows, since it gives the dots their meaning. The
// last three rows are nothing but dots, so the trunk ends above a strip of plain grass.
const char* const Tree =
    R"(# A tree standing on grass: the game draws pictures whole, so "over grass" fills every "."
# with the grass tile's pixel.
over grass
.....LLLLLL.....
...LLllllllLL...
..LllllllllllL..
.LllllllllllllL.
.LllllllllllllL.
.LlllllllllllLL.
..LLllllllllLL..
...LLLLllLLLL...
.....LLLLLL.....
.......hh.......
.......hh.......
.......hh.......
......hhhh......
................
................
................
)";

// This has 15 rows, not 16: Hero supplies the empty top row. The line break right after the
// opening bracket belongs to the text and ends that top row, so it must stay.
const char* const HeroDown = R"(
......hhhh......
.....hhhhhh.....
.....hkkkkh.....
.....kekkek.....
.....kkkkkk.....
......kkkk......
.....rrrrrr.....
....rrrrrrrr....
....krrrrrrk....
....krrrrrrk....
......bbbb......
......b..b......
......b..b......
.....bb..bb.....
................
)";

// Seen from behind, so hair covers the face and no "e" appears. It has the same form as HeroDown:
// a leading line break, then 15 rows.
const char* const HeroUp = R"(
......hhhh......
.....hhhhhh.....
.....hhhhhh.....
.....hhhhhh.....
.....khhhhk.....
......kkkk......
.....rrrrrr.....
....rrrrrrrr....
....krrrrrrk....
....krrrrrrk....
......bbbb......
......b..b......
......b..b......
.....bb..bb.....
................
)";

// Drawn once and used twice: the picture facing left is made from these rows by Mirrored, so an
// edit here changes both.
const char* const HeroRight = R"(
......hhhh......
.....hhhhhh.....
.....hhkkkk.....
.....hkkkek.....
.....hkkkkk.....
......kkkk......
......rrrr......
.....rrrrrr.....
.....rrkrrr.....
.....rrkrrr.....
......bbbb......
......bb.b......
......b..b......
......bb.bb.....
................
)";

// These characters are separate from those of legend.txt: "g" means the tile grass here but colour
// 10 in a picture.
const char* const MapLegend =
    R"(# The characters of the maps: a character, a space, a tile of tiles.manifest.
g grass
p path
w water
T tree
)";

// Trees close the border except for the path cells at column 19 on rows 6 to 10. Those openings
// match the rows of the [grass] portals, so move both together.
const char* const GrassMap =
    R"(# The map grass, where the game starts (row 8, column 8, counting from 0 at the top left).
# 12 rows of 20 cells; each character is a tile of map_legend.txt. The path leads east,
# off the right edge, where portals.txt sends the hero to the shore.
TTTTTTTTTTTTTTTTTTTT
TggggggggggggggggggT
TggwwwwgggggggTggggT
TggwwwwggggggggggggT
TgggwwggggTggggggggT
TggggggggggggggggggT
Tggggggggggggggggggp
Tggggggggggggggggggp
Tgggggggpppppppppppp
Tggggggggggggggggggp
TggTgggggggggggggggp
TTTTTTTTTTTTTTTTTTTT
)";

// Column 0 is sand on rows 6 to 10, where the hero arrives from grass; a blocking tile there would
// leave the hero standing inside it.
const char* const ShoreMap =
    R"(# The map shore: sand and the sea. Off its left edge the hero walks back to grass.
TTTTTTTTTTTTTTTTTTTT
ppppppppppppppwwwwww
ppppppppppppppwwwwww
pppppppppppppwwwwwww
ppppppppppppwwwwwwww
pppppppppppwwwwwwwww
pppppppppppwwwwwwwww
ppppppppppppwwwwwwww
pppppppppppppwwwwwww
ppppppppppppppwwwwww
pppppppppppppppwwwww
TTTTTTTTTTTTTTTTTTTT
)";

// The two sections mirror each other. Leaving grass at row 8, column 20 enters the shore at row 8,
// column 0, and leaving the shore at column -1 enters grass at column 19. Both landing cells are
// path tiles.
const char* const Portals = R"(# The portals of each map: a section [MAP], then one portal per line:
#   ROW COLUMN DESTINATION [OPTION]
# Rows count 0..11 and columns 0..19 from the top left; row -1 or 12 and column -1 or 20 lie
# just off the edge and are taken by walking off it. A range 6..10 is one portal per cell.
# NOSTAY enters the new map at the opposite edge; without an option the hero keeps its cell;
# STAYX+n and STAYX-n move it n rows.

[grass]
# Off the right edge on rows 6 to 10: to the shore, entering at its left edge.
6..10 20 shore NOSTAY

[shore]
6..10 -1 grass NOSTAY
)";

// A picture of the hero over grass: "over grass" and the rows.
std::string Hero(const std::string& facing, const char* rows) {
  // The sixteen dots are the first row of the picture. The rows passed in begin with a line break,
  // which ends that row, and bring 15 more, making 16 in all.
  return "# The hero facing " + facing + ", drawn over grass.\nover grass\n................" + rows;
}

// The rows of a picture mirrored left to right: the hero facing left is the one facing right.
std::string Mirrored(const std::string& rows) {
  // Reverses each line by itself and keeps the order of the lines: "ab\ncd\n" becomes "ba\ndc\n".
  // Empty input gives empty output.
  std::string mirrored;
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = rows.find('\n', start);
    // With no line break left, end is npos and the length is huge; substr cuts it to what remains,
    // so a last row without a break is still taken whole.
    std::string row = rows.substr(start, end - start);
    mirrored += std::string(row.rbegin(), row.rend()) + "\n";
    // Steps past the line break, or to the end of the text after the last row, which ends the
    // loop.
    start = end == std::string::npos ? rows.size() : end + 1;
  }
  return mirrored;
}

// The palette: the seventeen named colours, then the rest black and free to use.
std::string FullPalette() {
  std::string text = std::string(Palette) + "# 17 to 255: black, free for colours of your own.\n";
  // Adds 239 lines to the 17 of Palette, so that each index from 0 to 255 is given exactly once.
  for (int k = 17; k < 256; ++k) {
    text += std::to_string(k) + " 0 0 0\n";
  }
  return text;
}

}  // namespace

std::map<std::string, std::string> TemplateFiles() {
  return {
      {"README.txt", Readme},
      {"palette.txt", FullPalette()},
      {"legend.txt", Legend},
      {"tiles.manifest", Manifest},
      {"tiles/grass.txt", Grass},
      {"tiles/path.txt", Path},
      {"tiles/water.txt", Water},
      {"tiles/tree.txt", Tree},
      {"sprites/ashup.txt", Hero("up (away from you)", HeroUp)},
      {"sprites/ashdn.txt", Hero("down (towards you)", HeroDown)},
      {"sprites/ashrt.txt", Hero("right", HeroRight)},
      {"sprites/ashlt.txt",
       Hero("left", ("\n" + Mirrored(std::string(HeroRight).substr(1))).c_str())},
      {"map_legend.txt", MapLegend},
      {"maps/grass.txt", GrassMap},
      {"maps/shore.txt", ShoreMap},
      {"portals.txt", Portals},
  };
}

platform::Result<void> WriteTemplate(const fs::path& folder) {
  std::error_code status;
  // The calls with an error code do not throw. A folder that cannot be examined counts as absent
  // here and is left to Open, while one that exists but cannot be listed makes is_empty return
  // false and is refused.
  if (fs::exists(folder, status) && !fs::is_empty(folder, status)) {
    return platform::Problem{folder.string() +
                             " already holds files; new writes a world into a new folder"};
  }
  platform::Result<app::TargetFolder> target = app::TargetFolder::Open(folder);
  if (!target) {
    return platform::Problem{target.error()};
  }
  // Files are written in the sorted order of the map. The first failure ends the loop, and this
  // function does not remove what was written before it.
  for (const auto& [relative, text] : TemplateFiles()) {
    if (auto written = target->Write(relative, text); !written) {
      return written;
    }
  }
  return {};
}

}  // namespace wander::tools
