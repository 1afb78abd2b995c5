#!/usr/bin/python3
"""The page's start against its floor: navigation to the first frame in a fresh headless Chromium.

start_bench.py --site DIR [--runs N] [--before DIR]

Each run starts a browser with a fresh profile, opens one page and reads when its first frame
was drawn (performance.now(), from the navigation's start); the pages take turns run by run. The
floor is a page that fetches the same files as the game's page (its scripts, style, program and
world) and draws one frame. --before adds another build of the site (an older page, say) to the
turns. Prints the median, lowest and highest of each, and each page's median over the floor's;
exits 1 when a page never drew its frame.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no compiled copy of the tests left in the source tree
import browser_tests  # noqa: E402

FLOOR_PAGE = """<!DOCTYPE html>
<!-- The floor of the page's start: the same files fetched, one frame drawn. -->
<html lang="en"><head><meta charset="utf-8"><title>Floor</title>
<link rel="stylesheet" href="wander_page.css"></head>
<body><canvas id="screen" width="320" height="200"></canvas>
<script>
'use strict';
const files = %s;
Promise.all(files.map(function (name) {
  return fetch(name).then(function (response) { return response.arrayBuffer(); });
})).then(function (all) {
  const context = document.getElementById('screen').getContext('2d', { alpha: false });
  const picture = context.createImageData(320, 200);
  context.putImageData(picture, 0, 0);
  window.floorFrameMs = performance.now();
});
</script></body></html>
"""

# What each page shows once its first frame is drawn.
GAME_FRAME = "return window.wanderPage && wanderPage.firstFrameMs"
FLOOR_FRAME = "return window.floorFrameMs || null"


def first_frame_ms(url, probe):
    """The time of the page's first frame in a fresh browser, in milliseconds."""
    profile = tempfile.mkdtemp(prefix="wander-bench-profile-")
    driver = browser_tests.start_browser(profile)
    try:
        driver.get(url)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            value = driver.execute_script(probe)
            if value:
                return value
            time.sleep(0.01)
        sys.exit("start_bench: no first frame at " + url)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the built site folder")
    parser.add_argument("--runs", type=int, default=10, help="runs of each page (10)")
    parser.add_argument("--before", help="another build of the site, measured in the same turns")
    args = parser.parse_args()
    browser_tests.ARGS = argparse.Namespace(site=args.site)
    browser_tests.need_browser()

    site = browser_tests.Site()
    files = [name for name in ("wander_page.js", "wander_embed.js", "wander_page.css", "wander.js",
                               "wander.wasm", "world.zip")
             if os.path.exists(os.path.join(site.folder, name))]
    with open(os.path.join(site.folder, "floor.html"), "w") as out:
        out.write(FLOOR_PAGE % repr(files))
    pages = [("page", site.url("index.html"), GAME_FRAME),
             ("floor", site.url("floor.html"), FLOOR_FRAME)]
    if args.before:
        shutil.copytree(args.before, os.path.join(site.folder, "before"))
        pages.append(("before", site.url("before/index.html"), GAME_FRAME))
    try:
        times = {name: [] for name, _, _ in pages}
        for _ in range(args.runs):
            for name, url, probe in pages:
                times[name].append(first_frame_ms(url, probe))
    finally:
        site.close()

    floor = statistics.median(times["floor"])
    print("| page | median ms | lowest | highest | median / floor |")
    print("|---|---|---|---|---|")
    for name, _, _ in pages:
        median = statistics.median(times[name])
        print("| %s | %.0f | %.0f | %.0f | %.2f |" % (name, median, min(times[name]),
                                                      max(times[name]), median / floor))
    print("(%d fresh browsers for each, in turn; files: %s)" % (args.runs, ", ".join(files)))


if __name__ == "__main__":
    main()
