#!/usr/bin/python3
"""A world published with wander-tools publish plays in headless Chromium: the site served on
127.0.0.1, and the single file opened from disk.

publish_tests.py --site DIR --native WANDER --tools WANDER_TOOLS --drive-c DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import browser_tests
from browser_tests import CLOCK, ROUTE, PageTest, native_screen

TOOLS = None


def publish(*arguments):
    subprocess.run([TOOLS, "publish", "--page", browser_tests.ARGS.site, *arguments], check=True,
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


class PublishTests(PageTest):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wander-publish-")
        # The world file to publish: the site's own world, under another name.
        self.world = os.path.join(self.scratch, "meadow.wander")
        shutil.copy(os.path.join(browser_tests.ARGS.site, "world.zip"), self.world)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def walk_the_route(self):
        keys = []
        for number, leg in enumerate(ROUTE, 1):
            self.press(leg)
            self.played()
            keys += leg
            self.assertSameScreen(self.canvas_rgb(),
                                  native_screen(keys, browser_tests.ARGS.drive_c)[1],
                                  "after leg %d" % number)

    def test_the_published_site_plays_its_world_with_no_query(self):
        folder = os.path.join(self.site.folder, "published")
        publish(self.world, "-o", folder)
        self.assertFalse(os.path.exists(os.path.join(folder, "meadow.wander")))
        self.driver.get(self.site.url("published/index.html?clock=" + CLOCK))
        self.wait_for(lambda page: page["state"] == "waiting", "the published world")
        self.walk_the_route()

    def test_the_single_file_plays_opened_from_disk(self):
        single = os.path.join(self.scratch, "meadow.html")
        publish(self.world, "--single-file", "-o", single)
        self.driver.get("file://" + single + "?clock=" + CLOCK)
        self.wait_for(lambda page: page["state"] == "waiting", "the single file's world")
        self.assertSameScreen(self.canvas_rgb(),
                              native_screen([], browser_tests.ARGS.drive_c)[1], "the start")
        self.walk_the_route()


def main():
    global TOOLS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--drive-c", required=True)
    args, rest = parser.parse_known_args()
    args.page_screenshot = args.report_screenshot = args.shots = None
    browser_tests.ARGS = args
    TOOLS = args.tools
    browser_tests.need_browser()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
