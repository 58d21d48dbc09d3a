#!/usr/bin/env bash
# Picture benchmark: the peak memory of a site program that shows a picture
# entry of 2,000,000,000 bytes (or the size given), once with no reader for
# it and once read as a PNG, over that with a small entry, against gzip -dc
# of the same picture. Needs about three times the size free in $TMPDIR.
#   bash bench/pictures.sh <build folder> [bytes]
set -euo pipefail
BUILD=$(cd "${1:?usage: pictures.sh <build folder> [bytes]}" && pwd)
if [ ! -x "$BUILD/bench/PictureBench" ]; then
  echo "PictureBench is not built in $BUILD" >&2
  exit 1
fi
command -v gzip >/dev/null || { echo "gzip is not installed" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvx-pictures-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bench/PictureBench" "$WORK" ${2:+"$2"}
