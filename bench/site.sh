#!/usr/bin/env bash
# Site benchmark: a generated site of about 800 pages with pictures; the
# archive step of a build against jlha (-lh5-) and gzip -6, then the whole
# Check and Build through korvanix's test hook against zimwriterfs on the
# same files, offscreen and, when Xvfb is installed, on a real X server.
#   bash bench/site.sh <build folder>
set -euo pipefail
BUILD=$(cd "${1:?usage: site.sh <build folder>}" && pwd)
BENCH=$BUILD/bench/SiteBench
if [ ! -x "$BENCH" ]; then
  echo "SiteBench is not built in $BUILD" >&2
  exit 1
fi
for tool in jlha gzip; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvx-site-bench.XXXXXX")
XVFB_PID=
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
KORVANIX=$BUILD/compiler/korvanix
if [ ! -x "$KORVANIX" ]; then
  "$BENCH" "$WORK"
  exit 0
fi
DISPLAY_ARG=
if command -v Xvfb >/dev/null; then
  # Xvfb picks a free display and writes its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
  done
  if [ -s "$WORK/display" ]; then
    DISPLAY_ARG=:$(tr -d '[:space:]' <"$WORK/display")
  else
    echo "Xvfb did not start; offscreen only" >&2
  fi
else
  echo "Xvfb is not installed; offscreen only" >&2
fi
"$BENCH" "$WORK" "$KORVANIX" $DISPLAY_ARG
