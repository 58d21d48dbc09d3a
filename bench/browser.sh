#!/usr/bin/env bash
# Browser benchmark: a site program of a generated site of 801 pages with
# pictures from its start to the first paint of its start page, cold (the image
# library written first) and warm, against a QTextBrowser opening the same
# page from disk.
#   bash bench/browser.sh <build folder>
set -euo pipefail
BUILD=$(cd "${1:?usage: browser.sh <build folder>}" && pwd)
for b in BrowserBench FirstPaintPeer; do
  if [ ! -x "$BUILD/bench/$b" ]; then
    echo "$b is not built in $BUILD" >&2
    exit 1
  fi
done
command -v strip >/dev/null || echo "strip is not installed: the site program carries an unstripped browser" >&2
export QT_QPA_PLATFORM=offscreen
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvx-browser-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bench/BrowserBench" "$WORK"
