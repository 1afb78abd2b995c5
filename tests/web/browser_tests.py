#!/usr/bin/python3
"""The page in a real headless Chromium, served on 127.0.0.1, against the native program.

browser_tests.py --site DIR --native WANDER --drive-c DIR [unittest names...]
    [--page-screenshot FILE.png]

The site is copied into a fresh folder with the fixture worlds beside it and served by a small
server on a free port of 127.0.0.1. Keys go in through the browser's own input events; the
canvas is read back pixel for pixel and compared with the native headless program's screenshot
of the same keys. Without Chromium, its driver or Selenium the tests skip (exit status 77),
except under CI=true, where that fails.
"""
import argparse
import base64
import functools
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
CLOCK = "21:30:00.00"  # the evening tint, so that the clock of the address is seen to work
SKIPPED = 77

ARGS = None


def pack(game_folder, archive):
    """Packs a game folder into a world file with the native tools, as makers do."""
    subprocess.run([ARGS.tools, "pack", "--game-dir", game_folder, "-o", archive], check=True,
                   stdout=subprocess.DEVNULL)

# Three portals of the bundled world, leg by leg: into the house, out through the gap in its
# wall, and off the meadow's east edge into the lake map.
ROUTE = [
    ["right"] * 7 + ["up"] * 4,
    ["down"],
    ["down"] + ["right"] * 5,
]


def need_browser():
    """Imports Selenium and checks for the browser; skips or, under CI, fails without them."""
    missing = [path for path in (CHROMIUM, CHROMEDRIVER) if not os.access(path, os.X_OK)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if not missing:
        return
    reason = "no headless browser: missing " + ", ".join(missing)
    if os.environ.get("CI") == "true":
        sys.exit("browser tests: " + reason)
    print("browser tests skipped: " + reason + " (scripts/setup.sh installs them)")
    sys.exit(SKIPPED)


# ---- Pictures -------------------------------------------------------------------------------

def read_png(path):
    """The width, height, palette indices and 8-bit palette of an indexed PNG."""
    with open(path, "rb") as source:
        data = source.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG"
    position, idat, palette, header = 8, b"", b"", None
    while position < len(data):
        (length,) = struct.unpack(">I", data[position:position + 4])
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour_type = header[:4]
    assert (depth, colour_type) == (8, 3), path + " is not an 8-bit indexed PNG"
    raw = zlib.decompress(idat)
    rows = []
    for y in range(height):
        row = raw[y * (width + 1):(y + 1) * (width + 1)]
        assert row[0] == 0, "only rows without a filter are read here"
        rows.append(row[1:])
    return width, height, b"".join(rows), palette


def rgb_of(indices, palette):
    return b"".join(palette[i * 3:i * 3 + 3] for i in indices)


def first_difference(a, b, width=320):
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            pixel = i // 3
            return "first difference at x=%d y=%d: %s against %s" % (
                pixel % width, pixel // width, a[i:i + 3].hex(), b[i:i + 3].hex())
    return "sizes %d and %d" % (len(a), len(b))


# ---- The native program ---------------------------------------------------------------------

def native_screen(keys, folder, drive_option="--drive-c"):
    """The native headless program's screen after the keys: palette indices and RGB bytes."""
    with tempfile.TemporaryDirectory() as scratch:
        if drive_option == "--drive-c":
            world = os.path.join(scratch, "drive")
            shutil.copytree(folder, world)
        else:
            world = folder
        shot = os.path.join(scratch, "screen.png")
        command = [ARGS.native, "--headless", drive_option, world, "--clock", CLOCK,
                   "--screenshot", shot]
        if keys:
            command += ["--keys", ",".join(keys)]
        subprocess.run(command, check=True, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=60)
        _, _, indices, palette = read_png(shot)
        return indices, rgb_of(indices, palette)


def tools_program():
    """The native wander-tools beside the native program's build."""
    return os.path.abspath(ARGS.tools)


def new_sources(parent, name):
    """The sources that "wander-tools new" writes, in parent/name."""
    folder = os.path.join(parent, name)
    subprocess.run([tools_program(), "new", folder], check=True, capture_output=True, timeout=60)
    return folder


def native_build(parent, name):
    """Builds parent/name as "wander-tools build" does, run in parent so that its errors name the
    files as the page does; the built game folder, or the lines of its errors."""
    built = os.path.join(parent, name + "-built")
    run = subprocess.run([tools_program(), "build", name, "--game-dir", built], cwd=parent,
                         capture_output=True, text=True, timeout=60)
    prefix = "wander-tools: error: "
    errors = [line[len(prefix):] for line in run.stderr.splitlines() if line.startswith(prefix)]
    return built if run.returncode == 0 else errors


def console_rows(rgb, rows, columns=40):
    """The pixels of the console's 8-pixel rows, each cut to its first columns cells."""
    return [b"".join(rgb[(row * 8 + y) * 320 * 3:((row * 8 + y) * 320 + columns * 8) * 3]
                     for y in range(8)) for row in rows]


# ---- The site and the browser ---------------------------------------------------------------

class Site:
    """The site in a scratch folder, with fixtures beside it, served on 127.0.0.1; or, given
    another site, the same folder served as a second origin, "localhost", which shares what lies
    in its folder "shared" with every other origin (CORS)."""

    def __init__(self, same_files_as=None):
        self.owner = same_files_as is None
        self.host = "127.0.0.1" if self.owner else "localhost"
        if self.owner:
            self.folder = tempfile.mkdtemp(prefix="wander-site-")
            shutil.copytree(ARGS.site, self.folder, dirs_exist_ok=True)
        else:
            self.folder = same_files_as.folder
        handler = functools.partial(QuietHandler if self.owner else SharingHandler,
                                    directory=self.folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://%s:%d/%s" % (self.host, self.server.server_port, path)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        if self.owner:
            shutil.rmtree(self.folder, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    requests = []  # (path, the Cookie header or None) of every request, for the tests to see

    def log_message(self, *args):
        pass

    def end_headers(self):
        QuietHandler.requests.append((self.path, self.headers.get("Cookie")))
        super().end_headers()


class SharingHandler(QuietHandler):
    def end_headers(self):
        if self.path.startswith("/shared/"):
            self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()


def start_browser(profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1100,820", "--user-data-dir=" + profile):
        options.add_argument(flag)
    # The browser's sandbox cannot start for root; for anyone else it stays on.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class PageTest(unittest.TestCase):
    """A fresh site, browser profile and browser for each test class."""

    @classmethod
    def setUpClass(cls):
        cls.site = Site()
        cls.profile = tempfile.mkdtemp(prefix="wander-profile-")
        cls.driver = start_browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.site.close()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def open(self, query=""):
        self.driver.get(self.site.url("index.html" + query))
        self.wait_for(lambda page: page["state"] == "waiting", "the game to wait for a key")

    def page(self):
        return self.driver.execute_script(
            "return {state: wanderPage.state, frames: wanderPage.frames,"
            " output: wanderPage.output, ending: wanderPage.ending,"
            " status: document.getElementById('status').textContent,"
            " firstFrameMs: wanderPage.firstFrameMs}")

    def wait_for(self, condition, what, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            page = self.page()
            if condition(page):
                return page
            if time.monotonic() > deadline:
                self.fail("waited %.0f s for %s; the page: %r" % (timeout, what, page))
            time.sleep(0.05)

    def press(self, keys):
        """Types the keys through the browser's input events and waits until they are played."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys

        names = {"up": Keys.ARROW_UP, "down": Keys.ARROW_DOWN, "left": Keys.ARROW_LEFT,
                 "right": Keys.ARROW_RIGHT, "esc": Keys.ESCAPE, "enter": Keys.ENTER,
                 "f1": Keys.F1}
        actions = ActionChains(self.driver)
        for key in keys:
            actions.send_keys(names.get(key, key))
        actions.perform()

    def played(self):
        return self.wait_for(lambda page: page["state"] in ("waiting", "ended"),
                             "the keys to be played")

    def drop(self, name):
        """Drops the fixture of that name on the page, as a file dragged onto it."""
        self.driver.execute_script("""
            const response = await fetch('fixtures/' + arguments[0]);
            const file = new File([await response.blob()], arguments[0]);
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.getElementById('stage').dispatchEvent(
                new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        """, name)

    def canvas_rgb(self):
        encoded = self.driver.execute_script("""
            const data = document.getElementById('screen').getContext('2d')
                .getImageData(0, 0, 320, 200).data;
            let text = '';
            for (let i = 0; i < data.length; i += 4) {
              text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
            }
            return btoa(text);""")
        return base64.b64decode(encoded)

    def assertSameScreen(self, page_rgb, native_rgb, what):
        if page_rgb != native_rgb:
            self.fail(what + ": the canvas differs from the native screen; " +
                      first_difference(page_rgb, native_rgb))


# ---- The tests ------------------------------------------------------------------------------

class RouteTests(PageTest):
    def test_a_route_through_three_portals_shows_the_native_frames(self):
        self.open("?clock=" + CLOCK)
        page = self.page()
        print("first frame %.0f ms after the page was asked for" % page["firstFrameMs"])
        self.assertSameScreen(self.canvas_rgb(), native_screen([], ARGS.drive_c)[1],
                              "the start")
        keys = []
        for number, leg in enumerate(ROUTE, 1):
            self.press(leg)
            self.played()
            keys += leg
            self.assertSameScreen(self.canvas_rgb(), native_screen(keys, ARGS.drive_c)[1],
                                  "after leg %d" % number)
        if ARGS.page_screenshot:
            self.driver.save_screenshot(ARGS.page_screenshot)

    def test_the_screenshot_is_the_native_indexed_picture(self):
        self.open("?clock=" + CLOCK)
        self.press(ROUTE[0])
        self.played()
        encoded = self.driver.execute_script(
            "return wanderPage.screenshotBytes().then(function (bytes) { let text = '';"
            "for (const b of bytes) text += String.fromCharCode(b); return btoa(text); });")
        png = base64.b64decode(encoded)
        with tempfile.NamedTemporaryFile(suffix=".png") as shot:
            shot.write(png)
            shot.flush()
            width, height, indices, palette = read_png(shot.name)
        native_indices, native_rgb = native_screen(ROUTE[0], ARGS.drive_c)
        # Compressed as the native one is: at most twice its size.
        with tempfile.TemporaryDirectory() as folder:
            world = os.path.join(folder, "drive")
            shutil.copytree(ARGS.drive_c, world)
            native_png = os.path.join(folder, "native.png")
            subprocess.run([ARGS.native, "--headless", "--drive-c", world, "--clock", CLOCK,
                            "--keys", ",".join(ROUTE[0]), "--screenshot", native_png],
                           check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            self.assertLessEqual(len(png), 2 * os.path.getsize(native_png), "screenshot size")
        self.assertEqual((width, height), (320, 200))
        self.assertEqual(indices, native_indices, "palette indices of the screenshot")
        self.assertEqual(rgb_of(indices, palette), native_rgb, "colours of the screenshot")

    def test_letters_and_function_keys_redraw_the_hero_without_moving_it(self):
        self.open("?clock=" + CLOCK)
        keys = ["x", "f1", "a", "enter"]
        self.press(keys)
        self.played()
        self.assertSameScreen(self.canvas_rgb(), native_screen(keys, ARGS.drive_c)[1],
                              "after a letter, F1, another letter and Enter")

    def test_esc_ends_the_game_and_a_key_starts_it_again(self):
        self.open("?clock=" + CLOCK)
        start = self.canvas_rgb()
        self.press(["right", "esc"])
        page = self.wait_for(lambda page: page["state"] == "ended", "the end after Esc")
        self.assertEqual(page["ending"]["end"], "esc")
        self.press(["x"])
        self.wait_for(lambda page: page["state"] == "waiting", "the game to start again")
        self.assertSameScreen(self.canvas_rgb(), start, "the start again")


class FailureTests(PageTest):
    def test_a_missing_map_shows_the_report_on_the_canvas_and_waits_for_a_key(self):
        # Given the bundled world without its first map, served beside the page.
        world = os.path.join(self.site.folder, "fixtures", "nomap")
        shutil.copytree(os.path.join(ARGS.drive_c, "gd", "wander"), world)
        os.remove(os.path.join(world, "maps", "grass.map"))
        pack(world, os.path.join(self.site.folder, "fixtures", "nomap.zip"))

        self.open("?world=fixtures/nomap.zip&clock=" + CLOCK)
        time.sleep(1.0)
        page = self.page()
        self.assertEqual(page["state"], "waiting", "the report waits for a key")
        text = page["output"]
        self.assertIn("File not found in module GAME     at address ", text)
        self.assertIn("Hit any key to return to system", text)
        # The report (wrapped at 40 columns) and the prompt, in the console's 8-pixel rows 1 to 4.
        screen = self.canvas_rgb()
        for row in (1, 2, 4):
            band = screen[row * 8 * 320 * 3:(row + 1) * 8 * 320 * 3]
            self.assertTrue(any(band), "text in console row %d of the canvas" % row)
        if ARGS.report_screenshot:
            self.driver.save_screenshot(ARGS.report_screenshot)

        self.press(["x"])
        page = self.wait_for(lambda page: page["state"] == "ended", "the end after the key")
        self.assertEqual(page["ending"], {"end": "error", "errorNumber": 53})


    def test_a_failure_before_the_graphics_mode_shows_its_report_as_one_after_it(self):
        # Given the bundled world without its blocking list, which the game reads before it sets
        # the graphics mode, and without its palette, which it reads just after, on a screen
        # still black in the standard palette.
        fixtures = os.path.join(self.site.folder, "fixtures")
        for name, missing in (("noblocks", "boundary.lst"), ("nopalette", "colors.pal")):
            world = os.path.join(fixtures, name)
            shutil.copytree(os.path.join(ARGS.drive_c, "gd", "wander"), world)
            os.remove(os.path.join(world, missing))
            pack(world, os.path.join(fixtures, name + ".zip"))
        with tempfile.TemporaryDirectory() as scratch:
            drive = os.path.join(scratch, "drive")
            shutil.copytree(ARGS.drive_c, drive)
            os.remove(os.path.join(drive, "gd", "wander", "boundary.lst"))
            native = subprocess.run([ARGS.native, "--headless", "--drive-c", drive],
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(native.returncode, 53, native.stderr)

        self.open("?world=fixtures/nopalette.zip&clock=" + CLOCK)
        after = self.canvas_rgb()
        self.driver.get("about:blank")
        self.open("?world=fixtures/noblocks.zip&clock=" + CLOCK)
        page = self.page()
        before = self.canvas_rgb()
        # The report is the native program's, and its prompt waits for a key.
        self.assertTrue(page["output"].startswith(native.stdout.decode("latin-1")),
                        page["output"])
        self.assertIn("Hit any key to return to system", page["output"])
        # The same letters on the same black: the report's first row, the first cells of its
        # second (the address after them names another operation), and the prompt.
        self.assertTrue(any(before), "the canvas is black")
        self.assertEqual(console_rows(before, [1, 4]), console_rows(after, [1, 4]),
                         "the report's first row and the prompt")
        self.assertEqual(console_rows(before, [2], 5), console_rows(after, [2], 5))

        # After the key the report stays beside the end's words.
        self.press(["x"])
        page = self.wait_for(lambda page: page["state"] == "ended", "the end after the key")
        self.assertEqual(page["status"], "Ended: File not found (53)")
        self.assertEqual(page["ending"], {"end": "error", "errorNumber": 53})
        self.assertEqual(self.canvas_rgb(), before, "the report after the end")


class FolderTests(PageTest):
    def test_a_folder_opened_in_the_page_plays_with_its_own_tile_numbers(self):
        # Given a world whose first two tiles swap places by times less than a second apart,
        # which only a listing that keeps fractions of seconds orders as the disk does.
        folder = os.path.join(tempfile.mkdtemp(prefix="wander-folder-"), "Meadow")
        shutil.copytree(os.path.join(ARGS.drive_c, "gd", "wander"), folder)
        tiles = os.path.join(folder, "tiles")
        first = os.stat(os.path.join(tiles, "grass.grh")).st_mtime_ns // 10**9 * 10**9
        os.utime(os.path.join(tiles, "grass2.grh"), ns=(first + 200_000_000,) * 2)
        os.utime(os.path.join(tiles, "grass.grh"), ns=(first + 700_000_000,) * 2)
        bundled = native_screen(["x"], ARGS.drive_c)[1]
        expected = native_screen(["x"], folder, "--game-dir")[1]
        self.assertNotEqual(expected, bundled, "the fixture must change the picture")

        self.open("?clock=" + CLOCK)
        chooser = self.driver.find_element("id", "folder-input")
        chooser.send_keys(folder)
        self.wait_for(lambda page: (page["status"], page["state"]) == ("Playing Meadow", "waiting"),
                      "the folder's world to start")
        self.press(["x"])
        self.played()
        self.assertSameScreen(self.canvas_rgb(), expected, "the folder's world")
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


    def test_a_zip_dropped_on_the_page_plays(self):
        # Given the bundled world packed without its well-known name, and the route's first leg.
        archive = os.path.join(self.site.folder, "fixtures", "dropped.zip")
        os.makedirs(os.path.dirname(archive), exist_ok=True)
        pack(os.path.join(ARGS.drive_c, "gd", "wander"), archive)
        self.open("?clock=" + CLOCK)
        self.press(ROUTE[0])
        self.played()

        self.driver.execute_script("""
            const response = await fetch('fixtures/dropped.zip');
            const file = new File([await response.blob()], 'dropped.zip');
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.getElementById('stage').dispatchEvent(
                new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        """)
        self.wait_for(lambda page: (page["status"], page["state"]) ==
                      ("Playing dropped.zip", "waiting"),
                      "the dropped world to start")
        self.assertSameScreen(self.canvas_rgb(), native_screen([], ARGS.drive_c)[1],
                              "the dropped world's start")


    def open_folder(self, folder):
        chooser = self.driver.find_element("id", "folder-input")
        self.driver.execute_script("arguments[0].value = '';", chooser)
        chooser.send_keys(folder)

    def test_the_sources_of_new_opened_as_a_folder_or_a_zip_play_as_the_tools_build_them(self):
        # Given the sources "wander-tools new" writes, built natively too, and a route that
        # leaves the first map by its portal.
        parent = tempfile.mkdtemp(prefix="wander-sources-")
        sources = new_sources(parent, "Meadow")
        built = native_build(parent, "Meadow")
        self.assertIsInstance(built, str, "the native build failed: %r" % (built,))
        keys = ["right"] * 12 + ["up", "x"]
        expected = native_screen(keys, built, "--game-dir")[1]
        archive = os.path.join(self.site.folder, "fixtures", "meadow-sources.zip")
        os.makedirs(os.path.dirname(archive), exist_ok=True)
        pack(sources, archive)

        self.open("?clock=" + CLOCK)
        self.open_folder(sources)
        self.wait_for(lambda page: (page["status"], page["state"]) == ("Playing Meadow", "waiting"),
                      "the sources to be built and played")
        self.press(keys)
        self.played()
        self.assertSameScreen(self.canvas_rgb(), expected, "the sources opened as a folder")

        self.drop("meadow-sources.zip")
        self.wait_for(lambda page: (page["status"], page["state"]) ==
                      ("Playing meadow-sources.zip", "waiting"), "the zip of sources to play")
        self.press(keys)
        self.played()
        self.assertSameScreen(self.canvas_rgb(), expected, "the sources opened as a zip")
        shutil.rmtree(parent, ignore_errors=True)

    def test_sources_that_do_not_build_show_the_builders_words(self):
        # Given the sources of "new" with a row of the first map a cell short,
        parent = tempfile.mkdtemp(prefix="wander-sources-")
        sources = new_sources(parent, "Broken")
        grass = os.path.join(sources, "maps", "grass.txt")
        with open(grass) as text:
            rows = text.read()
        with open(grass, "w") as text:
            text.write(rows.replace("TggTgggggggggggggggp", "TggTggggggggggggggp"))
        errors = native_build(parent, "Broken")
        self.assertIsInstance(errors, list, "the native build did not fail")
        self.assertTrue(errors)

        # the page says what the tools say, on its status line and on the canvas.
        self.open("?clock=" + CLOCK)
        self.open_folder(sources)
        page = self.wait_for(lambda page: page["state"] == "ended", "the build to fail")
        self.assertEqual(page["status"], "Broken: the sources do not build")
        self.assertEqual(page["ending"]["end"], "not built")
        shown = self.driver.execute_script("return document.getElementById('message').textContent")
        self.assertEqual(shown, "; ".join(errors) + ". Mend the sources and open them again.")
        for error in errors:
            self.assertIn(error, page["output"])
        screen = self.canvas_rgb()
        for row in (0, 2):
            self.assertTrue(any(console_rows(screen, [row])[0]),
                            "text in console row %d of the canvas" % row)
        shutil.rmtree(parent, ignore_errors=True)


# ---- Hostile worlds -------------------------------------------------------------------------

def deflate_bomb(size):
    """Raw deflate data of size zero bytes (about a thousandth of that), and their CRC."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = bytes(1 << 20)
    data, crc = [], 0
    for _ in range(size // len(block)):
        data.append(packer.compress(block))
        crc = zlib.crc32(block, crc)
    data.append(packer.flush())
    return b"".join(data), crc


def raw_zip(entries):
    """A .zip archive laid down as a writer that lies may do it. Each entry is a dict: name,
    data (the bytes as they lie in the archive), method (0 stored, 8 deflated), size (the
    unpacked size it declares), crc; and optionally packed_size (the data's length by default)
    and local_of (the entry whose local header its directory record names; its own by default)."""
    out, offsets = b"", []
    for entry in entries:
        name = entry["name"].encode()
        offsets.append(len(out))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, entry["method"], 0, 0x5021,
                           entry.get("crc", 0), len(entry["data"]), entry["size"], len(name), 0)
        out += name + entry["data"]
    directory = b""
    for entry in entries:
        name = entry["name"].encode()
        directory += struct.pack(
            "<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, entry["method"], 0, 0x5021,
            entry.get("crc", 0), entry.get("packed_size", len(entry["data"])), entry["size"],
            len(name), 0, 0, 0, 0, 0, offsets[entry.get("local_of", entries.index(entry))])
        directory += name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory),
                      len(out), 0)
    return out + directory + end


class HostileWorldTests(PageTest):
    """Each hostile world is refused in words while the page goes on, and a good one plays next."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        bomb, crc = deflate_bomb(1 << 30)
        fixtures = os.path.join(cls.site.folder, "fixtures")
        os.makedirs(fixtures, exist_ok=True)
        sixteen_mb = 16 << 20
        small = {"name": "maps/grass.map", "data": b"1\r\n", "method": 0, "size": 3}
        archives = {
            "bomb.zip": [{"name": "maps/grass.map", "data": bomb, "method": 8, "size": 1 << 30,
                          "crc": crc}],
            "lying-bomb.zip": [{"name": "maps/grass.map", "data": bomb, "method": 8,
                                "size": sixteen_mb}],
            "shared.zip": [{"name": "maps/a.map", "data": bomb, "method": 8, "size": sixteen_mb},
                           {"name": "maps/b.map", "data": b"", "method": 8, "size": sixteen_mb,
                            "packed_size": len(bomb), "local_of": 0}],
            "overlap.zip": [dict(small, method=8, packed_size=40),
                            dict(small, name="maps/forest.map")],
            "twice.zip": [small, dict(small, name="MAPS/Grass.MAP")],
            "corrupt.zip": [{"name": "maps/grass.map", "data": b"\xff" * 64, "method": 8,
                             "size": 100}],
        }
        for name, entries in archives.items():
            with open(os.path.join(fixtures, name), "wb") as out:
                out.write(raw_zip(entries))
        pack(os.path.join(ARGS.drive_c, "gd", "wander"), os.path.join(fixtures, "good.zip"))
        # Folders: one with more files than a world may hold, one with a file above the limit
        # of one file (sparse, so it costs no disk).
        cls.folders = tempfile.mkdtemp(prefix="wander-folders-")
        many = os.path.join(cls.folders, "Many")
        os.makedirs(many)
        for n in range(4097):
            open(os.path.join(many, "f%d.map" % n), "wb").close()
        large = os.path.join(cls.folders, "Large")
        shutil.copytree(os.path.join(ARGS.drive_c, "gd", "wander"), large)
        with open(os.path.join(large, "maps", "huge.map"), "wb") as out:
            out.truncate(sixteen_mb + 1)
        cls.good_start = native_screen([], ARGS.drive_c)[1]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folders, ignore_errors=True)
        super().tearDownClass()

    # What is refused, the world (an archive dropped, or a folder opened), and the words shown.
    CASES = [
        ("a 1 GiB deflate bomb", "bomb.zip",
         '"maps/grass.map" unpacks to 1073741824 bytes, above the limit of 16 MB for one file'),
        ("a 1 GiB deflate bomb that says it is 16 MB", "lying-bomb.zip",
         '"maps/grass.map" unpacks to more than the 16777216 bytes its entry in the archive'
         ' gives'),
        ("two entries on one stream", "shared.zip",
         '"maps/b.map": its entry in the archive bears another name; it is damaged'),
        ("data that overlaps the next entry's", "overlap.zip",
         '"maps/grass.map" and "maps/forest.map" overlap in the archive; each file must have'
         ' data of its own'),
        ("one file twice", "twice.zip",
         '"maps/grass.map" and "MAPS/Grass.MAP" name the same file (letter case does not'
         ' count)'),
        ("a damaged deflate stream", "corrupt.zip",
         'the packed data of "maps/grass.map" is damaged'),
        ("a folder of too many files", "Many",
         "it holds 4097 files, above the limit of 4096 for a world"),
        ("a folder with a file too large", "Large",
         '"Large/maps/huge.map" is 16777217 bytes, above the limit of 16 MB for one file'),
    ]

    def test_each_is_refused_in_words_while_the_page_goes_on_and_a_good_world_plays_next(self):
        self.open("?clock=" + CLOCK)
        # A timer that notes the longest wait between its calls, and promises nobody awaited.
        # For a folder it starts over when the page is handed the files: the browser lists the
        # folder before that (a second for 4,097 files when the driver hands them over).
        self.driver.execute_script("""
            window.watch = {longestMs: 0, last: performance.now(), unhandled: []};
            setInterval(function () {
              const now = performance.now();
              watch.longestMs = Math.max(watch.longestMs, now - watch.last);
              watch.last = now;
            }, 10);
            addEventListener('unhandledrejection', function (event) {
              watch.unhandled.push(String(event.reason));
            });
            document.getElementById('folder-input').addEventListener('change', function () {
              watch.longestMs = 0;
              watch.last = performance.now();
            }, true);""")
        for what, world, words in self.CASES:
            with self.subTest(what):
                self.driver.execute_script(
                    "watch.longestMs = 0; watch.last = performance.now();")
                if world.endswith(".zip"):
                    self.drop(world)
                else:
                    # Emptied first, as the page's button does, so the driver sets the files
                    # afresh.
                    chooser = self.driver.find_element("id", "folder-input")
                    self.driver.execute_script("arguments[0].value = '';", chooser)
                    chooser.send_keys(os.path.join(self.folders, world))
                shown = self.wait_for(
                    lambda page: page["status"].startswith("Cannot play %s:" % world),
                    "the refusal of " + what)["status"]
                self.assertEqual(shown, "Cannot play %s: %s" % (world, words))
                watch = self.driver.execute_script("return watch;")
                print("%s: the longest wait of the page's timer %.0f ms" % (
                    what, watch["longestMs"]))
                self.assertLess(watch["longestMs"], 100, "the page stood still while refusing")
                self.assertEqual(watch["unhandled"], [])

                self.drop("good.zip")
                self.wait_for(lambda page: (page["status"], page["state"]) ==
                              ("Playing good.zip", "waiting"), "the good world after " + what)
                self.assertSameScreen(self.canvas_rgb(), self.good_start,
                                      "the good world after " + what)


class IdleTests(PageTest):
    def test_waiting_for_a_key_costs_no_cpu(self):
        self.open("?clock=" + CLOCK)
        self.press(["right"])
        self.played()
        self.driver.execute_cdp_cmd("Performance.enable", {"timeDomain": "timeTicks"})

        def metrics():
            values = self.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
            return {metric["name"]: metric["value"] for metric in values}

        before = metrics()
        time.sleep(3.0)
        after = metrics()
        busy = after["TaskDuration"] - before["TaskDuration"]
        elapsed = after["Timestamp"] - before["Timestamp"]
        share = busy / elapsed
        print("idle: %.1f ms of main-thread work in %.1f s (%.2f %% of one core)" % (
            busy * 1000, elapsed, share * 100))
        self.assertEqual(self.page()["state"], "waiting")
        self.assertLess(share, 0.02, "the page works while the game waits for a key")

# ---- Touch, game controllers, layout and access ---------------------------------------------

def emulate(driver, width, height, scale, touch):
    """Makes the browser a screen of width x height CSS pixels, scale device pixels each, with
    or without a touch screen (then as a phone)."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale, "mobile": touch})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                           {"enabled": touch, "maxTouchPoints": 5 if touch else 1})


class StepWatch:
    """Notes, in the page, the game's steps as it tells them; passes() reads the latest count."""

    def __init__(self, test):
        self.test = test
        test.driver.execute_script("""
            window.steps = [];
            addEventListener('wanderstep', function (event) { steps.push(event.detail); });""")

    def passes(self):
        return self.test.driver.execute_script(
            "return steps.length ? steps[steps.length - 1].passes : 0;")

    def wait_for_passes(self, count, what):
        deadline = time.monotonic() + 10
        while self.passes() < count:
            if time.monotonic() > deadline:
                self.test.fail("waited for %s: %d passes of %d" % (what, self.passes(), count))
            time.sleep(0.01)


class TouchTests(PageTest):
    """A phone of 390 x 844 CSS pixels, three device pixels each, with a touch screen."""

    def setUp(self):
        emulate(self.driver, 390, 844, 3, True)
        self.open("?clock=" + CLOCK)

    def touch(self, points):
        """One finger down at the first point, moved through the others, and lifted."""
        x, y = points[0]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        for x, y in points[1:]:
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchMove", "touchPoints": [{"x": x, "y": y}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchEnd", "touchPoints": []})

    def centre(self, selector):
        return self.driver.execute_script("""
            const box = document.querySelector(arguments[0]).getBoundingClientRect();
            return [box.left + box.width / 2, box.top + box.height / 2];""", selector)

    def test_a_swipe_the_pads_up_and_a_tap_play_as_right_up_and_space(self):
        x, y = self.centre("#screen")
        for gesture, keys in (([(x - 50, y), (x, y + 5), (x + 50, y + 10)], ["right"]),
                              ([self.centre('#dpad [data-key="ArrowUp"]')], ["right", "up"]),
                              ([(x, y)], ["right", "up", "space"])):
            frames = self.page()["frames"]
            self.touch(gesture)
            self.wait_for(lambda page: page["frames"] > frames and page["state"] == "waiting",
                          "the touch to be played")
            self.assertEqual(self.page()["frames"], frames + 1, "one key for one touch")
            self.assertSameScreen(self.canvas_rgb(), native_screen(keys, ARGS.drive_c)[1],
                                  "after " + ",".join(keys))

    def test_a_held_arrow_of_the_pad_repeats_until_it_is_let_go(self):
        steps = StepWatch(self)
        x, y = self.centre('#dpad [data-key="ArrowDown"]')
        pressed = time.monotonic()
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        steps.wait_for_passes(1, "the press")
        time.sleep(0.3)
        # Read first, then timed: under load the harness may be later than the page's first
        # repeat, which is no fault of the page.
        early = steps.passes()
        if time.monotonic() - pressed < 0.5:
            self.assertEqual(early, 1, "no repeat before half a second")
        time.sleep(0.7)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchEnd", "touchPoints": []})
        lifted = time.monotonic()
        held = steps.passes()
        # A second held or more (the harness's own delays only make it longer): the press, the
        # first repeat at 500 ms and one every 40 ms after it, and no more than the time allows.
        most = 2 + int(((lifted - pressed) * 1000 - 500) / 40)
        self.assertGreaterEqual(held, 6, "repeats while held")
        self.assertLessEqual(held, most + 1, "repeats while held, at most every 40 ms")
        time.sleep(0.3)
        self.assertEqual(steps.passes(), held, "no repeat after the finger is lifted")


class GamepadTests(PageTest):
    """A game controller stood in for by the test: navigator.getGamepads gives its state."""

    def connect(self):
        self.driver.execute_script("""
            window.pad = {index: 0, id: 'test pad', connected: true, mapping: 'standard',
                          timestamp: 0, axes: [0, 0, 0, 0],
                          buttons: Array.from({length: 17},
                                              () => ({pressed: false, touched: false, value: 0}))};
            window.pads = [pad];
            window.padReads = 0;  // how often the page has read the pads
            Object.defineProperty(Navigator.prototype, 'getGamepads',
                                  {value: function () { ++padReads; return pads; },
                                   configurable: true});
            dispatchEvent(new Event('gamepadconnected'));""")

    def set_pad(self, button=None, pressed=True, stick=None):
        self.driver.execute_script("""
            if (arguments[0] !== null) pad.buttons[arguments[0]].pressed = arguments[1];
            if (arguments[2] !== null) pad.axes = arguments[2].concat([0, 0]);""",
                                   button, pressed, stick)

    def read_by_the_page(self):
        """Waits until the page has read the pads as they stand now (two reads later)."""
        reads = self.driver.execute_script("return padReads")
        deadline = time.monotonic() + 20
        while self.driver.execute_script("return padReads") < reads + 2:
            if time.monotonic() > deadline:
                self.fail("the page no longer reads the pads")
            time.sleep(0.01)

    # The d-pad's buttons and the left stick's position for each arrow.
    BUTTONS = {"up": 12, "down": 13, "left": 14, "right": 15}
    STICK = {"up": [0, -0.9], "down": [0.2, 0.8], "left": [-1, 0], "right": [0.7, -0.3]}

    def test_the_d_pad_and_the_stick_walk_the_route_of_the_arrows(self):
        self.open("?clock=" + CLOCK)
        steps = StepWatch(self)
        self.connect()
        keys = []
        for number, leg in enumerate(ROUTE, 1):
            for key in leg:
                # The second leg by the stick, the others by the d-pad.
                if number == 2:
                    self.set_pad(stick=self.STICK[key])
                else:
                    self.set_pad(self.BUTTONS[key])
                steps.wait_for_passes(len(keys) + 1, key)
                if number == 2:
                    self.set_pad(stick=[0.2, 0.2])  # below a third of its travel: let go
                else:
                    self.set_pad(self.BUTTONS[key], False)
                self.read_by_the_page()  # the release seen before the next press
                keys.append(key)
            self.wait_for(lambda page: page["state"] == "waiting", "leg %d" % number)
            self.assertSameScreen(self.canvas_rgb(), native_screen(keys, ARGS.drive_c)[1],
                                  "after leg %d by the pad" % number)
        self.assertEqual(steps.passes(), len(keys), "one step for each press")

        self.driver.execute_script("pads = [null];")  # unplugged
        self.wait_for(lambda page: not self.driver.execute_script("return wanderPage.padsPolled"),
                      "the pads to be no longer read")

    def test_back_or_the_button_pad_esc_names_gives_esc(self):
        # The query, the button that must not end the game, the one that ends it.
        for query, other, esc in (("", 9, 8), ("&pad-esc=start", 8, 9)):
            with self.subTest(query or "the default"):
                self.open("?clock=" + CLOCK + query)
                self.connect()
                frames = self.page()["frames"]
                self.set_pad(other)
                self.read_by_the_page()
                self.set_pad(other, False)
                self.read_by_the_page()
                self.assertEqual(self.page()["frames"], frames, "another button gives no key")
                self.set_pad(esc)
                page = self.wait_for(lambda page: page["state"] == "ended", "the end by Esc")
                self.assertEqual(page["ending"]["end"], "esc")


class LayoutTests(PageTest):
    # Name, CSS width and height, device pixels per CSS pixel, touch screen.
    SCREENS = [
        ("phone-portrait", 390, 844, 3, True),
        ("phone-landscape", 844, 390, 3, True),
        ("tablet-portrait", 768, 1024, 2, True),
        ("laptop", 1280, 800, 1, False),
        ("desktop", 1920, 1080, 1, False),
    ]

    def test_every_screen_shows_it_all_uncut_and_the_picture_sharp(self):
        for name, width, height, scale, touch in self.SCREENS:
            with self.subTest(name):
                emulate(self.driver, width, height, scale, touch)
                self.open("?clock=" + CLOCK)
                self.press(["right"])
                self.played()
                if ARGS.shots:
                    os.makedirs(ARGS.shots, exist_ok=True)
                    self.driver.save_screenshot(os.path.join(ARGS.shots, name + ".png"))
                seen = self.driver.execute_script(r"""
                    const problems = [];
                    const shown = (element) => element.getClientRects().length > 0;
                    for (const element of document.body.querySelectorAll('*')) {
                      const box = element.getBoundingClientRect();
                      if (!shown(element) || (box.width === 0 && box.height === 0)) continue;
                      if (box.left < -0.5 || box.top < -0.5 || box.right > innerWidth + 0.5 ||
                          box.bottom > innerHeight + 0.5) {
                        problems.push((element.id || element.tagName) + ' lies outside the screen');
                      }
                    }
                    const bar = document.getElementById('bar');
                    for (const element of [bar, ...bar.children]) {
                      if (shown(element) && (element.scrollWidth > element.clientWidth ||
                                             element.scrollHeight > element.clientHeight)) {
                        problems.push((element.id || element.tagName) + ' is cut');
                      }
                    }
                    for (const button of document.querySelectorAll('button')) {
                      if (!shown(button) || !button.textContent.trim()) continue;
                      const range = document.createRange();
                      range.selectNodeContents(button);
                      if (range.getClientRects().length !== 1) problems.push(button.id + ' wraps');
                    }
                    const picture = document.getElementById('picture').getBoundingClientRect();
                    const view = document.getElementById('view');
                    return {problems: problems, width: picture.width, height: picture.height,
                            touchPad: shown(document.getElementById('dpad')),
                            scaled: !view.hidden, viewWidth: view.width,
                            status: document.getElementById('status').textContent};""")
                self.assertEqual(seen["problems"], [])
                self.assertEqual(seen["status"], "Playing Wander")
                self.assertEqual(seen["touchPad"], touch, "the touch controls where touch is used")
                self.assertAlmostEqual(seen["width"] / seen["height"], 4 / 3, delta=0.01,
                                       msg="the 4:3 shape")
                device = round(seen["width"] * scale)
                if seen["scaled"]:
                    self.assertLessEqual(abs(seen["viewWidth"] - device), 1,
                                         "the scaler draws every device pixel")
                else:
                    self.assertEqual(device % 320, 0, "a whole multiple")
                print("%s: picture %.0f x %.0f CSS pixels (%s)" % (
                    name, seen["width"], seen["height"],
                    "scaled" if seen["scaled"] else "whole multiple"))
                if name == "phone-portrait":
                    self.assertGreaterEqual(seen["width"], 0.9 * width, "the picture's width")
                    self.assertSharp()

    def assertSharp(self):
        """The scaled picture keeps its edges: nearly every device pixel has a colour of the
        game's own, where a smooth scaling would blend most pixels that lie on tile detail."""
        share = self.driver.execute_script("""
            const source = document.getElementById('screen').getContext('2d')
                .getImageData(0, 0, 320, 200).data;
            const colours = new Set();
            for (let i = 0; i < source.length; i += 4) {
              colours.add((source[i] << 16) | (source[i + 1] << 8) | source[i + 2]);
            }
            const view = document.getElementById('view');
            const shown = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
            let own = 0;
            for (let i = 0; i < shown.length; i += 4) {
              if (colours.has((shown[i] << 16) | (shown[i + 1] << 8) | shown[i + 2])) ++own;
            }
            return own / (shown.length / 4);""")
        print("phone-portrait: %.1f %% of the device pixels in the game's own colours" % (
            share * 100))
        # The sharp scaler gives 90 % here; a smooth scaling from 320 x 200 gives 59 %.
        self.assertGreater(share, 0.8, "the picture is blurred")


class AccessTests(PageTest):
    def test_every_control_is_named_and_reached_by_the_tab_key(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys

        emulate(self.driver, 390, 844, 3, True)  # the touch controls shown too
        self.open("?clock=" + CLOCK)
        controls = self.driver.execute_script("""
            return Array.from(document.querySelectorAll('button'))
              .filter((button) => button.getClientRects().length > 0)
              .map((button) => [button.id || button.dataset.key,
                                (button.getAttribute('aria-label') || button.textContent).trim()]);""")
        for control, label in controls:
            self.assertTrue(label, control + " has a name")
        reached = set()
        for _ in range(2 * len(controls) + 2):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            reached.add(self.driver.execute_script(
                "return document.activeElement.id || document.activeElement.dataset.key || '';"))
        self.assertLessEqual({control for control, _ in controls}, reached)
        self.assertEqual(self.page()["frames"], 1, "the Tab key moves the focus only")

    def test_describe_says_the_map_entered_and_a_blocked_step(self):
        self.open("?clock=" + CLOCK)
        said = lambda: self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#description p'),"
            " (line) => line.textContent);")
        self.assertEqual(said(), [], "nothing said while the switch is off")
        self.driver.find_element("id", "describe").click()
        self.assertEqual(self.driver.find_element("id", "describe").get_attribute("aria-checked"),
                         "true")
        self.assertEqual(said(), ["Map grass"])
        # Up from under the sign, which blocks; then round it to the house's door.
        for keys, line in ((["right"] * 5, "Map grass"), (["up"], "Blocked going up"),
                           (["right"] * 2 + ["up"] * 4, "Map house")):
            self.press(keys)
            self.played()
            self.assertEqual(said()[-1], line, "after " + ",".join(keys))
        self.driver.find_element("id", "describe").click()
        lines = said()
        self.press(["down", "up", "up"])  # out of the door and back in: two maps
        self.played()
        self.assertEqual(said(), lines, "nothing said once the switch is off")


# ---- World files, recordings, embedding, offline play ---------------------------------------

WORLD_NAME = "The Meadow"
# A stand-in for the world's hash, which the page only carries over into its recordings.
WORLD_HASH = None  # the hash of the last world file made (make_world_file)


def make_world_file(out, game_folder=None, name=WORLD_NAME):
    """A world file of the game folder (the bundled world's by default), packed by the native
    tools with world.json and cover.png; WORLD_HASH becomes its hash."""
    global WORLD_HASH
    import json
    import zipfile
    game_folder = game_folder or os.path.join(ARGS.drive_c, "gd", "wander")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run([ARGS.tools, "pack", "--game-dir", game_folder, "-o", out, "--name", name,
                    "--author", "Tests", "--licence", "CC0", "--world-version", "1",
                    "--description", "The bundled world."], check=True, stdout=subprocess.DEVNULL)
    with zipfile.ZipFile(out) as archive:
        WORLD_HASH = json.loads(archive.read("world.json"))["hash"]


def without_world_line(recording):
    # The line naming the world is the page's addition; a program that predates it would refuse
    # the recording for it, and what is compared here is the keys and the clock.
    return "".join(line for line in recording.splitlines(True) if not line.startswith("world "))


class WorldFileTests(PageTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.world_file = os.path.join(cls.site.folder, "fixtures", "meadow.wander")
        make_world_file(cls.world_file)
        shutil.copy(cls.world_file, os.path.join(cls.site.folder, "fixtures", "meadow.zip"))
        os.makedirs(os.path.join(cls.site.folder, "shared"))
        shutil.copy(cls.world_file, os.path.join(cls.site.folder, "shared", "meadow.wander"))
        cls.other = Site(same_files_as=cls.site)

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        super().tearDownClass()

    def title(self):
        return self.driver.execute_script(
            "return [document.title, document.getElementById('title').textContent]")

    def assertPlaysTheMeadow(self):
        self.wait_for(lambda page: (page["status"], page["state"]) ==
                      ("Playing " + WORLD_NAME, "waiting"), "the world file to play")
        self.assertEqual(self.title(), [WORLD_NAME, WORLD_NAME])
        paths = self.driver.execute_script("return Module.wander.world.map(f => f.path)")
        self.assertIn("gd/wander/portal.dat", paths)
        self.assertNotIn("gd/wander/world.json", paths, "world.json is no file of the game")
        self.assertNotIn("gd/wander/cover.png", paths, "cover.png is no file of the game")
        self.assertSameScreen(self.canvas_rgb(), native_screen([], ARGS.drive_c)[1],
                              "the world file's start")

    def test_a_world_file_plays_and_shows_its_name_by_address_chooser_and_drop(self):
        self.open("?world=fixtures/meadow.wander&clock=" + CLOCK)
        self.assertPlaysTheMeadow()
        for how in ("chosen", "dropped"):
            with self.subTest(how):
                self.open("?clock=" + CLOCK)
                self.assertEqual(self.title()[1], "Wander")
                if how == "chosen":
                    self.driver.find_element("id", "file-input").send_keys(self.world_file)
                else:
                    self.driver.execute_script("""
                        const response = await fetch('fixtures/meadow.zip');
                        const transfer = new DataTransfer();
                        transfer.items.add(new File([await response.blob()], 'meadow.zip'));
                        document.getElementById('stage').dispatchEvent(new DragEvent('drop',
                            {dataTransfer: transfer, bubbles: true, cancelable: true}));""")
                self.assertPlaysTheMeadow()

    def test_a_world_of_another_site_plays_when_that_site_shares_it(self):
        QuietHandler.requests.clear()
        self.driver.execute_cdp_cmd("Network.enable", {})
        for site in (self.site, self.other):
            self.driver.execute_cdp_cmd("Network.setCookie", {
                "name": "secret", "value": "1", "url": site.url("")})
        self.open("?world=" + self.other.url("shared/meadow.wander") + "&clock=" + CLOCK)
        self.assertPlaysTheMeadow()
        self.open("?world=fixtures/meadow.wander&clock=" + CLOCK)
        self.assertPlaysTheMeadow()
        # Given cookies on both sites, a world goes without them to either.
        self.assertIn("secret=1", [cookie for _, cookie in QuietHandler.requests],
                      "the page itself is asked for with the cookie")
        worlds = [request for request in QuietHandler.requests if "meadow.wander" in request[0]
                  and not request[0].startswith("/index.html")]
        self.assertEqual(worlds, [("/shared/meadow.wander", None),
                                  ("/fixtures/meadow.wander", None)])

        unshared = self.other.url("fixtures/meadow.wander")
        self.driver.get(self.site.url("index.html?world=" + unshared))
        self.wait_for(lambda page: page["state"] == "failed", "the refusal")
        self.assertEqual(self.page()["status"],
                         "Cannot load the world %s: %s does not answer, or does not share the"
                         " world with this page (CORS)" % (unshared, self.other.url("")[:-1]))

    def test_the_keys_saved_replay_natively_and_in_the_page(self):
        # Given the first leg of the route played on the world file, and its keys saved.
        self.open("?world=fixtures/meadow.wander&clock=" + CLOCK)
        self.press(ROUTE[0])
        self.played()
        after_leg = self.canvas_rgb()
        recording = self.driver.execute_script("return wanderPage.recordingText()")
        lines = recording.splitlines()
        self.assertEqual(lines[1], "world " + WORLD_HASH)
        self.assertIn("clock " + CLOCK, lines)
        saved = os.path.join(self.site.folder, "fixtures", "leg.keys")
        with open(saved, "w") as out:
            out.write(recording)
        with tempfile.NamedTemporaryFile("w", suffix=".keys") as native_copy:
            native_copy.write(without_world_line(recording))
            native_copy.flush()
            self.assertSameScreen(after_leg, native_screen(["@" + native_copy.name],
                                                           ARGS.drive_c)[1],
                                  "the native replay of the page's recording")

        for how in ("by address", "dropped"):
            with self.subTest(how):
                if how == "by address":
                    self.open("?world=fixtures/meadow.wander&keys=fixtures/leg.keys")
                else:
                    self.open("?world=fixtures/meadow.wander")
                    self.drop_file("fixtures/leg.keys", "leg.keys")
                    self.wait_for(lambda page: page["frames"] > 1 and page["state"] == "waiting"
                                  and self.driver.execute_script(
                                      "return wanderPage.recordingText().includes('keys ')"),
                                  "the dropped recording to play")
                self.assertSameScreen(self.canvas_rgb(), after_leg, "the replay " + how)

    def drop_file(self, path, name):
        self.driver.execute_script("""
            const response = await fetch(arguments[0]);
            const transfer = new DataTransfer();
            transfer.items.add(new File([await response.blob()], arguments[1]));
            document.getElementById('stage').dispatchEvent(new DragEvent('drop',
                {dataTransfer: transfer, bubbles: true, cancelable: true}));""", path, name)


class EmbedTests(PageTest):
    """The example page of docs/embedding.md on a second origin holds the game in a frame."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.host = Site(same_files_as=cls.site)
        world = os.path.join(cls.site.folder, "fixtures", "nomap")
        shutil.copytree(os.path.join(ARGS.drive_c, "gd", "wander"), world)
        os.remove(os.path.join(world, "maps", "grass.map"))
        pack(world, os.path.join(cls.site.folder, "fixtures", "nomap.zip"))

    @classmethod
    def tearDownClass(cls):
        cls.host.close()
        super().tearDownClass()

    def events(self):
        """The events so far; a screenshot's PNG in base64."""
        return self.driver.execute_script("""
            return wanderExample.events.map(function (event) {
              if (!event.png) return event;
              let text = '';
              for (const b of new Uint8Array(event.png)) text += String.fromCharCode(b);
              return Object.assign({}, event, {png: btoa(text)});
            });""")

    def wait_for_events(self, count, what, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            events = self.events()
            if len(events) >= count:
                return events
            if time.monotonic() > deadline:
                self.fail("waited %.0f s for %s; the events: %r" % (timeout, what, events))
            time.sleep(0.05)

    def send(self, message):
        self.driver.execute_script("wanderExample.send(arguments[0])", message)

    def test_another_origin_hears_ready_map_and_end_and_drives_a_route_to_the_native_frame(self):
        self.driver.get(self.host.url("embed_example.html?game=" + self.site.url("index.html")))
        self.assertEqual(self.wait_for_events(2, "ready and map"),
                         [{"wander": 1, "event": "ready"},
                          {"wander": 1, "event": "map", "map": "grass"}])
        frame = self.driver.find_element("id", "game")
        self.driver.switch_to.frame(frame)
        self.assertFalse(self.driver.find_element("id", "bar").is_displayed(), "the bar shows")
        self.driver.switch_to.default_content()

        # The clock for the next start, a restart, the whole route, a screenshot, and Esc.
        route = [key for leg in ROUTE for key in leg]
        self.send({"command": "clock", "clock": CLOCK})
        self.send({"command": "restart"})
        self.send({"command": "keys", "keys": route})
        self.send({"command": "screenshot"})
        self.send({"command": "keys", "keys": ["esc"]})
        events = self.wait_for_events(9, "the route's events")
        shot = events[7].pop("png")
        self.assertEqual(events[2:], [
            {"wander": 1, "event": "ready"},
            {"wander": 1, "event": "map", "map": "grass"},
            {"wander": 1, "event": "map", "map": "house"},
            {"wander": 1, "event": "map", "map": "grass"},
            {"wander": 1, "event": "map", "map": "lake"},
            {"wander": 1, "event": "screenshot"},
            {"wander": 1, "event": "end", "status": 0}])
        with tempfile.NamedTemporaryFile(suffix=".png") as png:
            png.write(base64.b64decode(shot))
            png.flush()
            _, _, indices, palette = read_png(png.name)
        self.assertSameScreen(rgb_of(indices, palette), native_screen(route, ARGS.drive_c)[1],
                              "the end of the route")

        # A world handed over as bytes whose first map is missing: the report is shown, the map
        # it went for named (as the game's state names it), and a key ends it with the error
        # number.
        self.driver.execute_script("""
            const bytes = await (await fetch('fixtures/nomap.zip')).arrayBuffer();
            wanderExample.send({command: 'load', bytes: bytes, name: 'nomap.zip'}, [bytes]);""")
        self.send({"command": "keys", "keys": ["x"]})
        self.assertEqual(self.wait_for_events(12, "the failing world's end")[9:],
                         [{"wander": 1, "event": "ready"},
                          {"wander": 1, "event": "map", "map": "grass"},
                          {"wander": 1, "event": "end", "status": 53}])

    def test_a_frame_that_names_no_parent_talks_only_to_its_own_origin(self):
        # Given the game in a frame of another origin, without ?parent=.
        self.driver.get(self.host.url("embed_example.html?game=" + self.site.url("index.html")))
        self.wait_for_events(2, "the example's own frame")
        self.driver.execute_script("""
            window.heard = [];
            const frame = document.createElement('iframe');
            addEventListener('message', function (event) {
              if (event.source === frame.contentWindow) heard.push(event.data);
            });
            frame.id = 'unnamed';
            frame.src = arguments[0];
            document.body.appendChild(frame);""", self.site.url("index.html?embed=1"))
        self.driver.switch_to.frame(self.driver.find_element("id", "unnamed"))
        self.wait_for(lambda page: page["state"] == "waiting", "the unnamed frame's game")
        self.driver.switch_to.default_content()
        self.driver.execute_script("""
            document.getElementById('unnamed').contentWindow.postMessage(
                {wander: 1, command: 'keys', keys: ['right']}, '*');""")
        time.sleep(1.0)
        self.assertEqual(self.driver.execute_script("return heard"), [], "events went out")
        self.driver.switch_to.frame(self.driver.find_element("id", "unnamed"))
        self.assertEqual(self.page()["frames"], 1, "a command was taken")
        self.driver.switch_to.default_content()


class OfflineTests(PageTest):
    def test_after_one_visit_the_page_and_the_last_world_play_with_the_server_gone(self):
        make_world_file(os.path.join(self.site.folder, "fixtures", "meadow.wander"))
        self.open("?world=fixtures/meadow.wander&clock=" + CLOCK)
        self.wait_for(lambda page: page["status"] == "Playing " + WORLD_NAME, "the world file")
        kept = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.ready.then(async function () {
              const site = await (await caches.open('wander-site')).keys();
              const worlds = await (await caches.open('wander-last-world')).keys();
              done([site.map(r => new URL(r.url).pathname), worlds.map(r => new URL(r.url).pathname)]);
            });""")
        site_files = {"/" + name for name in (
            "index.html", "wander_page.js", "wander_embed.js", "wander_page.css", "wander.js",
            "wander.wasm", "world.zip", "wander.webmanifest", "wander-192.png", "wander-512.png")}
        self.assertLessEqual(site_files, set(kept[0]), "the site's files kept")
        self.assertEqual(kept[1], ["/fixtures/meadow.wander"])
        manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest.get("errors"), [], "the web manifest's errors")
        self.assertEqual(self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}),
                         {"installabilityErrors": []}, "what keeps the page from being installed")

        self.site.server.shutdown()
        self.site.server.server_close()
        self.driver.refresh()
        self.wait_for(lambda page: (page["status"], page["state"]) ==
                      ("Playing " + WORLD_NAME, "waiting"), "the world file with no server")
        self.press(ROUTE[0])
        self.played()
        self.assertSameScreen(self.canvas_rgb(), native_screen(ROUTE[0], ARGS.drive_c)[1],
                              "the world file played offline")
        self.driver.get(self.site.url("index.html?clock=" + CLOCK))
        self.wait_for(lambda page: (page["status"], page["state"]) == ("Playing Wander", "waiting"),
                      "the bundled world with no server")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the built site folder")
    parser.add_argument("--native", required=True, help="the native wander program")
    parser.add_argument("--tools", required=True, help="the native wander-tools program")
    parser.add_argument("--drive-c", required=True, help="drive C of the native bundled world")
    parser.add_argument("--page-screenshot", help="write a screenshot of the page here")
    parser.add_argument("--report-screenshot", help="write a screenshot of the report here")
    parser.add_argument("--shots", help="write the page at each screen size here, as NAME.png")
    ARGS, rest = parser.parse_known_args()
    need_browser()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
