#!/usr/bin/env bash
# Archive benchmark: runs ArchiveBench on a corpus of about 34 MB made of a
# fixed list of inputs: the system's own programs and libraries in the build
# folder, and the text and HTML of /usr/share/doc up to 24 MB. The corpus is
# copied into a folder of this script's own, so files that other scripts
# leave in the build folder never enter it.
#   bash bench/archive.sh <build folder>
set -euo pipefail
BUILD=$(cd "${1:?usage: archive.sh <build folder>}" && pwd)
BENCH=$BUILD/bench/ArchiveBench
if [ ! -x "$BENCH" ]; then
  echo "ArchiveBench is not built in $BUILD" >&2
  exit 1
fi
for tool in jlha lhasa gzip; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

# The system's own products, by their place in the build folder.
BINARIES=(
  compiler/korvanix
  browser/browser
  packed/browser.exe
  pixloadr/PIXLOADR.DLL
  tools/PackFiles
  archive/libarchive.a
  viewer/libviewer.a
  platform/libplatform.a
  platform/libplatform_core.a
  compiler/libkorvanix_units.a
  shared/libshared.a
  browser/libbrowser_units.a
  tools/libkorvanix_formdata.a
)
DOC_BYTES=24000000

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvx-archive-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
CORPUS=$WORK/corpus
mkdir -p "$CORPUS"

n=0
add() { # file
  n=$((n + 1))
  cp "$1" "$CORPUS/$(printf '%05d' "$n")_$(basename "$1" | tr -c 'A-Za-z0-9._\n-' '_')"
}

for b in "${BINARIES[@]}"; do
  if [ ! -f "$BUILD/$b" ]; then
    echo "$b is not built in $BUILD" >&2
    exit 1
  fi
  add "$BUILD/$b"
done

# Text and HTML of the installed documentation, in name order, each file
# that still fits in DOC_BYTES.
docs=0
while IFS= read -r f; do
  size=$(stat -c %s "$f")
  [ $((docs + size)) -le "$DOC_BYTES" ] || continue
  add "$f"
  docs=$((docs + size))
done < <(find /usr/share/doc -type f \( -name '*.html' -o -name '*.htm' -o -name '*.txt' \
           -o -name 'copyright' -o -name 'README*' -o -name 'NEWS' -o -name 'changelog' \) \
           -size +4k ! -name '*.gz' | LC_ALL=C sort)

total=$(du -sb "$CORPUS" | cut -f1)
if [ "$total" -lt 30000000 ]; then
  echo "corpus too small: $total bytes" >&2
  exit 1
fi
mkdir -p "$WORK/scratch"
"$BENCH" "$CORPUS" "$WORK/scratch"
