#!/usr/bin/env python3
"""Builds the seed corpus of every fuzz target: make_seeds.py WORLD_FOLDER OUT_FOLDER.

WORLD_FOLDER is a game folder (the bundled world, GD/WANDER of a drive C); when it is missing,
the seeds come from the small hand-made files below alone. OUT_FOLDER/<target>/ receives one file
per seed.
"""
import hashlib
import os
import struct
import sys


def crlf(text):
    return text.replace("\n", "\r\n").encode("latin-1")


def grh(width_bits, height, pixels, payload=None):
    if payload is None:
        payload = 4 + len(pixels)
    return (bytes([0xFD]) + struct.pack("<HHHhh", 0xA000, 0, payload & 0xFFFF, width_bits, height)
            + pixels)


def plain_map(tile=1):
    return crlf("".join(f"{tile}\n" for _ in range(240)))


def fixture_palette():
    return crlf("".join(f"{n},{n % 64},0,0\n" for n in range(256)))


# Byte strings of the readers' edge cases: fields, quotes, line ends, Ctrl-Z, NUL, numbers.
TEXT_FILES = [
    b"a,b\r\n", b"  x  \r\n", b'"a, b"\r\n', b"\r\n", b"a\r\nb\r\n", b"a", b"a\r\n\r\n",
    b"a\r\n  ", b"a\r\n\x1ab\r\n", b"1\n2\n", b"a\rb\r", b"0 1\r\n", b"abc\r\n", b"12ab\r\n",
    b'"open\r\nquote', b"\t a \t\r\n", b"x\0y\r\n", b"\n\r1\r\n", b"1 , 2 ,3\r\n",
    b"&HFFFF,&O17,1E999\r\n", b"1.5%\r\n", b"12%, 32768%\r\n", b"3.4E38 3.5E38\r\n",
]

NUMBERS = [
    "", "  12", "1 2", "12abc", "abc", "- 5", "+4", ".5", "1.2.3", "2E1", "2d1", "5E-1", "1E",
    "E5", "&H1F", "&hff", "&HFFFF", "&H8000", "&H10000", "&O17", "&17", "&O18", "&H 1", "12%",
    "1E999", "1.5%", "3.4E38", "1.7976931348623157e308", "1.7976931348623159e308", "4.9e-324",
    "2.4703282292062327e-324", "123456789012345678901", "0.000001", "&HFFFFFFFF", "&H100000000",
    "12&", "32768%", "-32768%", "0.1", "9007199254740993", "1e23", "8.589973e9", "\t\n 7\r8",
]

NAMES = [
    "tile.lst", "maps\\grass.map", "tiles\\chars\\ashup.grh", "c:\\gd\\wander\\tiles\\*.grh",
    "..\\x", "\\abs\\file.txt", "/unix/style", "d:foo", "abcdefghij", "abcdefghi.map", "a.b.c",
    ".x", "a\"b", "x+y", "tiles\\", "..\\..\\..\\up", "maps\\.\\grass", "C:", "c:..",
    "aaaaaaaa.aaa\\" * 10 + "x", "p?\\.", "*.*",
]


def portal_file():
    return crlf("//grass\n7\n8\nforest\n\n\\\\\n//forest\n0\n8\ngrass\nNOSTAY\n"
                "5\n-1\ngrass\nSTAYX+2\n\\\\\n")


def world_files(world):
    """The files of a game folder, oldest first, as (relative name, bytes)."""
    files = []
    if not os.path.isdir(world):
        return files
    for folder, _, names in os.walk(world):
        for name in names:
            if name.lower() == "tile.lst":
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, world).replace(os.sep, "/")
            with open(path, "rb") as f:
                files.append((os.stat(path).st_mtime_ns, relative, f.read()))
    files.sort()
    return [(relative, data) for _, relative, data in files]


def fixture_world():
    """The tests' fixture world: two tiles, the sprites, a palette, two maps and portals."""
    tile = lambda attribute: grh(128, 16, bytes([attribute]) * 256)
    return [
        ("tiles/grass.grh", tile(10)),
        ("tiles/sand.grh", tile(20)),
        ("tiles/wall.grh", tile(30)),
        ("tiles/chars/ashup.grh", tile(201)),
        ("tiles/chars/ashrt.grh", tile(202)),
        ("tiles/chars/ashdn.grh", tile(203)),
        ("tiles/chars/ashlt.grh", tile(204)),
        ("boundary.lst", crlf("0\n0\n1\n")),
        ("colors.pal", fixture_palette()),
        ("maps/grass.map", plain_map(1)),
        ("maps/forest.map", plain_map(2)),
        ("portal.dat", portal_file()),
    ]


def archive(files, keys, redirected=False, hour=12):
    out = bytes([len(keys), 1 if redirected else 0, hour]) + bytes(keys)
    for name, data in files:
        encoded = name.encode("latin-1")
        out += bytes([len(encoded)]) + encoded + struct.pack("<H", len(data) & 0xFFFF) + data
    return out


# Key bytes of the game target: 0 up, 1 down, 2 left, 3 right, 4 Esc.
UP, DOWN, LEFT, RIGHT, ESC = 0, 1, 2, 3, 4


def main():
    world, out = sys.argv[1], sys.argv[2]
    seeds = {name: [] for name in [
        "numeric_value_fuzzer", "read_field_fuzzer", "read_number_fuzzer", "read_line_fuzzer",
        "skip_fields_fuzzer", "dos_name_fuzzer", "draw_graphic_fuzzer", "load_palette_fuzzer",
        "load_map_fuzzer", "portals_fuzzer", "game_fuzzer"]}
    bundled = world_files(world)
    fixture = fixture_world()
    text_files = TEXT_FILES + [data for name, data in bundled + fixture if not name.endswith(".grh")]
    pictures = [data for name, data in bundled + fixture if name.endswith(".grh")][:12]
    pictures += [grh(128, 16, b"", 0), grh(128, 16, b"\x05" * 10), grh(128, 16, b"\x07" * 256, 65535),
                 grh(320 * 8, 188, b"\x01" * (320 * 188)), grh(320 * 8, 200, b"\x02" * 60392, 60396),
                 grh(-8, 16, b"\x03" * 16)]

    seeds["numeric_value_fuzzer"] = [n.encode("latin-1") for n in NUMBERS]
    for name, data in bundled:
        if name.endswith(".map"):
            seeds["numeric_value_fuzzer"] += data.split(b"\r\n")[:3]
    for target in ["read_field_fuzzer", "read_number_fuzzer", "read_line_fuzzer"]:
        seeds[target] = [bytes([7]) + data for data in text_files]
    # The header search of the portal table: each map's header sought in each text file.
    headers = [b"//" + name.upper() for name in (b"grass", b"woods", b"cave", b"a")]
    seeds["skip_fields_fuzzer"] = [bytes([7, len(h)]) + h + data for h in headers
                                   for data in text_files]
    seeds["dos_name_fuzzer"] = [bytes([choice]) + n.encode("latin-1")
                                for n in NAMES for choice in (0, 1, 0x80)]
    positions = [struct.pack("<Bii", 0, 0, 0), struct.pack("<Bii", 0, 304, 176),
                 struct.pack("<Bii", 2, 1217, 3), struct.pack("<Bii", 0, 320, 0)]
    seeds["draw_graphic_fuzzer"] = [p + picture for picture in pictures for p in positions[:2]]
    seeds["draw_graphic_fuzzer"] += [p + pictures[0] for p in positions[2:]] if pictures else []
    seeds["load_palette_fuzzer"] = [data for name, data in bundled if name == "colors.pal"]
    seeds["load_palette_fuzzer"] += [fixture_palette(), fixture_palette()[:-20], b"0 63 0 0 " * 256]
    maps = [data for name, data in bundled + fixture if name.endswith(".map")]
    maps += [crlf("2.5\n3.5\n7,abc\n1 2\n" + "1\n" * 236), b"1\n" * 240, plain_map(9)]
    seeds["load_map_fuzzer"] = maps
    portal_files = [data for name, data in bundled if name == "portal.dat"] + [portal_file()]
    for data in portal_files:
        for setup in (bytes([9, 10, 0]), bytes([7, 10, 2]), bytes([1, 4, 0]), bytes([14, 2, 1])):
            seeds["portals_fuzzer"].append(setup + data)
    route = [UP] * 8 + [LEFT] * 9 + [DOWN] * 4 + [RIGHT] * 20 + [ESC]
    seeds["game_fuzzer"] = [archive(fixture, [UP, UP, LEFT, ESC]),
                            archive(fixture, [ord("x"), 27], redirected=True, hour=22)]
    if bundled:
        seeds["game_fuzzer"] += [archive(bundled, route), archive(bundled, [DOWN] * 3, hour=5)]

    for target, items in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for data in items:
            with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
