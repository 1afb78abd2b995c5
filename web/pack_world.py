#!/usr/bin/python3
"""Packs a game folder into a .zip for the page, each file with its modification time.

pack_world.py [--stored] GAME_FOLDER OUT.zip

The times give the tile numbers, so each entry carries its time to the tenth of a microsecond in
an NTFS time field, besides the two-second DOS time every reader knows. The tile list is left
out: the game writes it anew at every start. The archive is written under a scratch name and
renamed, so that no one sees half of it. --stored keeps the files as they are, unpacked, which
the page reads in one pass (a server's own compression makes up for the size on the way).
"""
import os
import time
import struct
import sys
import zipfile

EPOCH_AS_NTFS_TICKS = 116444736000000000  # 1970-01-01 in 100 ns steps since 1601


def ntfs_times(modified_ns):
    ticks = EPOCH_AS_NTFS_TICKS + modified_ns // 100
    attribute = struct.pack("<HHQQQ", 1, 24, ticks, ticks, ticks)
    body = struct.pack("<I", 0) + attribute
    return struct.pack("<HH", 0x000A, len(body)) + body


def pack(folder, out, stored=False):
    """Writes the files of the game folder into the archive out, deflated unless stored."""
    entries = []
    for root, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(files):
            if name.lower() == "tile.lst":
                continue
            path = os.path.join(root, name)
            entries.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
    scratch = out + ".partial"
    method = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(scratch, "w", method) as archive:
        for relative, path in entries:
            status = os.stat(path)
            info = zipfile.ZipInfo(relative, date_time=max((1980, 1, 1, 0, 0, 0),
                                   tuple(time.localtime(status.st_mtime)[:6])))
            info.compress_type = method
            info.extra = ntfs_times(status.st_mtime_ns)
            with open(path, "rb") as source:
                archive.writestr(info, source.read())
    os.replace(scratch, out)


def main():
    arguments = sys.argv[1:]
    stored = arguments[:1] == ["--stored"]
    if stored:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.exit("usage: pack_world.py [--stored] GAME_FOLDER OUT.zip")
    folder, out = arguments
    if not os.path.isdir(folder):
        sys.exit(f"pack_world.py: {folder} is no folder")
    pack(folder, out, stored)


if __name__ == "__main__":
    main()
