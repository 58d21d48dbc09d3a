#!/usr/bin/env bash
# Site benchmark: a generated site of about 800 pages with pictures; the
# archive step of a build against jlha (-lh5-) and gzip -6, then the whole
# Build through korvanix's test hook against them and zimwriterfs.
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
trap 'rm -rf "$WORK"' EXIT
KORVANIX=$BUILD/compiler/korvanix
if [ -x "$KORVANIX" ]; then
  "$BENCH" "$WORK" "$KORVANIX"
else
  "$BENCH" "$WORK"
fi
