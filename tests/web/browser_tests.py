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
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))
import pack_world  # noqa: E402

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
CLOCK = "21:30:00.00"  # the evening tint, so that the clock of the address is seen to work
SKIPPED = 77

ARGS = None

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
        pack_world.pack(world, os.path.join(self.site.folder, "fixtures", "nomap.zip"))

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
        pack_world.pack(os.path.join(ARGS.drive_c, "gd", "wander"), archive)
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
        pack_world.pack(os.path.join(ARGS.drive_c, "gd", "wander"),
                        os.path.join(fixtures, "good.zip"))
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

    def drop(self, name):
        self.driver.execute_script("""
            const response = await fetch('fixtures/' + arguments[0]);
            const file = new File([await response.blob()], arguments[0]);
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.getElementById('stage').dispatchEvent(
                new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        """, name)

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


# ---- World files, recordings, embedding, offline play ---------------------------------------

WORLD_NAME = "The Meadow"
# A stand-in for the world's hash, which the page only carries over into its recordings.
WORLD_HASH = "5a" * 32


def make_world_file(out, game_folder=None, name=WORLD_NAME):
    """A world file of the game folder (the bundled world's by default): its files at the root
    of the archive, world.json and cover.png beside them."""
    import json
    import zipfile
    game_folder = game_folder or os.path.join(ARGS.drive_c, "gd", "wander")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    pack_world.pack(game_folder, out)
    description = {"format": "wander-world", "version": 1, "name": name, "author": "Tests",
                   "licence": "CC0", "worldVersion": "1", "description": "The bundled world.",
                   "tileOrder": [], "hash": WORLD_HASH}
    with zipfile.ZipFile(out, "a") as archive:
        archive.writestr("world.json", json.dumps(description))
        with open(os.path.join(ARGS.site, "wander-192.png"), "rb") as cover:
            archive.writestr("cover.png", cover.read())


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
        pack_world.pack(world, os.path.join(cls.site.folder, "fixtures", "nomap.zip"))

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
    parser.add_argument("--drive-c", required=True, help="drive C of the native bundled world")
    parser.add_argument("--page-screenshot", help="write a screenshot of the page here")
    parser.add_argument("--report-screenshot", help="write a screenshot of the report here")
    ARGS, rest = parser.parse_known_args()
    need_browser()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
