#!/usr/bin/env bash
# Archive benchmark: gathers a corpus of at least 30 MB (text and HTML of
# /usr/share/doc and the project's own binaries) and runs ArchiveBench on it.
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

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kvx-archive-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
CORPUS=$WORK/corpus
mkdir -p "$CORPUS"

n=0
total=0
add() { # file, limit in bytes for this group
  local size
  size=$(stat -c %s "$1")
  n=$((n + 1))
  cp "$1" "$CORPUS/$(printf '%05d' "$n")_$(basename "$1" | tr -c 'A-Za-z0-9._\n-' '_')"
  total=$((total + size))
}

# The project's binaries, up to 12 MB.
while IFS= read -r f; do
  [ "$total" -ge 12000000 ] && break
  add "$f"
done < <(find "$BUILD" -type f \( -perm -u+x -o -name '*.a' -o -name '*.so' \) -size +20k \
           ! -name '*.sh' ! -path '*/CMakeFiles/*' | sort)

# Text and HTML of the installed documentation, up to 34 MB in all.
while IFS= read -r f; do
  [ "$total" -ge 34000000 ] && break
  add "$f"
done < <(find /usr/share/doc -type f \( -name '*.html' -o -name '*.htm' -o -name '*.txt' \
           -o -name 'copyright' -o -name 'README*' -o -name 'NEWS' -o -name 'changelog' \) \
           -size +4k ! -name '*.gz' | sort)

if [ "$total" -lt 30000000 ]; then
  echo "corpus too small: $total bytes" >&2
  exit 1
fi
mkdir -p "$WORK/scratch"
"$BENCH" "$CORPUS" "$WORK/scratch"
