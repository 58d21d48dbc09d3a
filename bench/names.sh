#!/usr/bin/env bash
# Name look-up benchmark: an entire-site Build through korvanix's test hook
# of generated sites of 1,000, 10,000 and 16,380 lower-case pages linked by
# upper- and mixed-case names, against cp -r of the same files, with the
# time per name and its growth from the first size; korvanix's start and exit with 20,000 recent pages
# against an empty list; the viewer's load of a page of 100,000 missing
# pictures against a plain page of the same size and against pictures off.
#   bash bench/names.sh <build folder> [pages...]
set -euo pipefail
BUILD=$(cd "${1:?usage: names.sh <build folder> [pages...]}" && pwd)
shift
BENCH=$BUILD/bench/NamesBench
KORVANIX=$BUILD/compiler/korvanix
for f in "$BENCH" "$KORVANIX"; do
  if [ ! -x "$f" ]; then
    echo "$f is not built" >&2
    exit 1
  fi
done
PAGES=("$@")
[ ${#PAGES[@]} -gt 0 ] || PAGES=(1000 10000 16380)
export QT_QPA_PLATFORM=offscreen

# A quiet folder: the path layer keeps the names of folders that have not
# changed in the last two seconds, and the temporary folder seldom is one.
BASE=${TMPDIR:-/tmp}
if [ -d /var/tmp ] && [ -w /var/tmp ]; then BASE=/var/tmp; fi
WORK=$(mktemp -d "$BASE/kvx-names-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 0700 "$WORK/runtime"
  export XDG_RUNTIME_DIR=$WORK/runtime
fi

"$BENCH" settings "$WORK/settings" "$KORVANIX" 20000
"$BENCH" pictures "$WORK/pictures" 100000
"$BENCH" build "$WORK/build" "$KORVANIX" "${PAGES[@]}"
