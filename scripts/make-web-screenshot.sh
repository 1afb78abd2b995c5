#!/usr/bin/env bash
# Remakes the README's picture of the page: headless Chromium plays three portals of the route of
# the browser tests and photographs the page. Needs the web build (scripts/web.sh --no-serve).
set -euo pipefail
cd "$(dirname "$0")/.."

/usr/bin/python3 tests/web/browser_tests.py --site build-web/site --native build/src/wander \
  --drive-c build/drive_c --page-screenshot docs/images/web-page.png \
  RouteTests.test_a_route_through_three_portals_shows_the_native_frames
echo "wrote docs/images/web-page.png"
