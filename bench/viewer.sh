#!/usr/bin/env bash
# Viewer benchmark: the load of HTML held in memory plus its layout at 800
# pixels, ours against Qt's rich-text engine, on a generated page of more than
# 1 MB and on the HTML pages under /usr/share/doc. Each engine runs in its own
# process, so each peak memory is its own.
#   bash bench/viewer.sh <build folder>
set -euo pipefail
BUILD=$(cd "${1:?usage: viewer.sh <build folder>}" && pwd)
BENCH=$BUILD/bench/ViewerBench
if [ ! -x "$BENCH" ]; then
  echo "ViewerBench is not built in $BUILD" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen

# A quiet folder: the path layer keeps the names of folders that have not
# changed in the last two seconds, and the temporary folder seldom is one.
BASE=${TMPDIR:-/tmp}
if [ -d /var/tmp ] && [ -w /var/tmp ]; then BASE=/var/tmp; fi
WORK=$(mktemp -d "$BASE/kvx-viewer-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 0700 "$WORK/runtime"
  export XDG_RUNTIME_DIR=$WORK/runtime
fi
PAGE=$WORK/generated.htm

# Sections of headings, paragraphs with links and inline styles, and
# lists (some nested), until the page passes 1.5 MB.
awk 'BEGIN {
  srand(7);
  split("the of viewer page layout table text line word font list link anchor " \
        "history scroll margin block cell image colour heading paragraph item " \
        "document parser element width height border style window program", w, " ");
  nw = length(w);
  print "<html><head><title>Generated page</title></head><body>";
  size = 0; sec = 0;
  while (size < 1500000) {
    sec++;
    line = sprintf("<h%d><a name=\"s%d\">Section %d</a></h%d>", 1 + sec % 3, sec, sec, 1 + sec % 3);
    print line; size += length(line) + 1;
    for (p = 0; p < 4; p++) {
      line = "<p>";
      n = 40 + int(rand() * 60);
      for (i = 0; i < n; i++) {
        word = w[1 + int(rand() * nw)];
        r = rand();
        if (r < 0.04) word = "<a href=\"page" int(rand() * 500) ".htm#s" i "\">" word "</a>";
        else if (r < 0.07) word = "<b>" word "</b>";
        else if (r < 0.09) word = "<i>" word "</i>";
        line = line word " ";
      }
      line = line "</p>";
      print line; size += length(line) + 1;
    }
    tag = (sec % 2) ? "ul" : "ol";
    line = "<" tag ">";
    for (i = 0; i < 6; i++) {
      line = line "<li>" w[1 + int(rand() * nw)] " " w[1 + int(rand() * nw)] " <a href=\"#s" sec "\">back</a>";
      if (i == 3) line = line "<ul><li>inner one<li>inner two</ul>";
    }
    line = line "</" tag ">";
    print line; size += length(line) + 1;
  }
  print "</body></html>";
}' > "$PAGE"

DOCS=()
while IFS= read -r -d '' f; do
  DOCS+=("$f")
done < <(find /usr/share/doc -type f \( -iname '*.html' -o -iname '*.htm' \) -print0 2>/dev/null | sort -z)

field() { # name, output
  awk -v k="$1" '$1 == k { print $2 }' <<<"$2"
}

# Runs both engines on the files; prints the figures and leaves the times in
# OURS_S and QT_S.
measure() { # label, files...
  local label=$1; shift
  local ours qt
  ours=$("$BENCH" ours "$@")
  qt=$("$BENCH" qt "$@")
  OURS_S=$(field SECONDS "$ours")
  QT_S=$(field SECONDS "$qt")
  local bytes largest
  bytes=$(field BYTES "$ours")
  largest=$(field LARGEST "$ours")
  echo "$label: $# file(s), $bytes bytes of HTML, largest $largest"
  for engine in ours qt; do
    local out
    if [ $engine = ours ]; then out=$ours; else out=$qt; fi
    awk -v e=$engine -v s="$(field SECONDS "$out")" -v start="$(field START_KB "$out")" \
        -v peak="$(field PEAK_KB "$out")" -v big="$largest" -v h="$(field HEIGHT "$out")" 'BEGIN {
      printf "  %-4s %8.3f s  peak %7.1f MB (%.1f MB over the start) = %.1f MB per MB of the largest page; height %d px\n",
        e, s, peak / 1024, (peak - start) / 1024, (peak - start) / 1024 / (big / 1048576), h }'
  done
}

measure "generated page" "$PAGE"
GEN_OURS=$OURS_S
GEN_QT=$QT_S
awk -v o="$GEN_OURS" -v q="$GEN_QT" 'BEGIN { printf "RATIO load-layout-generated %.3f\n", o / q }'

if [ ${#DOCS[@]} -eq 0 ]; then
  echo "No HTML pages under /usr/share/doc: only the generated page is measured."
  awk -v o="$GEN_OURS" -v q="$GEN_QT" 'BEGIN { printf "RATIO load-layout %.3f\n", o / q }'
else
  measure "/usr/share/doc pages" "${DOCS[@]}"
  awk -v o="$OURS_S" -v q="$QT_S" 'BEGIN { printf "RATIO load-layout-doc-pages %.3f\n", o / q }'
  awk -v o="$(awk -v a="$GEN_OURS" -v b="$OURS_S" 'BEGIN { print a + b }')" \
      -v q="$(awk -v a="$GEN_QT" -v b="$QT_S" 'BEGIN { print a + b }')" \
      'BEGIN { printf "RATIO load-layout %.3f\n", o / q }'
fi

# Pathological pages, each against a plain page of the same size: 20,000
# one-character font runs in one block, 100,000 pictures that are not there
# (with pictures shown, from a folder of a few files) and 40,000 named
# anchors in no order; and unclosed lists past the nesting cap whose items
# alternate levels, against a plain page of as many blocks (one short line
# each).
PLAIN_WORDS="the of viewer page layout table text line word font list link anchor"
plain_page() { # bytes, out
  awk -v want="$1" -v words="$PLAIN_WORDS" 'BEGIN {
    srand(3); nw = split(words, w, " ");
    print "<html><body>"; size = 0;
    while (size < want) {
      line = "<p>";
      for (i = 0; i < 60; i++) line = line w[1 + int(rand() * nw)] " ";
      print line; size += length(line) + 1;
    }
    print "</body></html>" }' > "$2"
}
awk 'BEGIN {
  for (i = 0; i < 120; i++) printf "<ul><li>level %d\n", i;
  for (i = 0; i < 25000; i++) printf "<li>item %d<ul><li>deeper %d</ul>\n", i, i;
}' > "$WORK/lists.htm"
awk 'BEGIN {
  printf "<p>"; for (i = 0; i < 10000; i++) printf "<b>x</b><i>y</i>";
  printf "\n<p>after\n";
}' > "$WORK/runs.htm"
mkdir -p "$WORK/pics"
for i in 1 2 3 4 5; do : > "$WORK/pics/other$i.gif"; done
awk 'BEGIN {
  for (i = 0; i < 100000; i++) {
    if (i % 100 == 0) printf "\n<p>";
    printf "<img src=\"pics/p%d.gif\">", i;
  }
}' > "$WORK/images.htm"
patho() { # label, page, ours options
  local label=$1 page=$2 opts=${3:-}
  local plain=$WORK/plain-$label.htm
  local po pq so sq
  # shellcheck disable=SC2086
  po=$(cd "$WORK" && "$BENCH" ours $opts "$page")
  pq=$("$BENCH" qt "$page")
  # shellcheck disable=SC2086
  so=$(cd "$WORK" && "$BENCH" ours $opts "$plain")
  sq=$("$BENCH" qt "$plain")
  awk -v l="$label" -v b="$(stat -c %s "$page")" -v po="$(field SECONDS "$po")" \
      -v pq="$(field SECONDS "$pq")" -v so="$(field SECONDS "$so")" -v sq="$(field SECONDS "$sq")" 'BEGIN {
    printf "%s: %d bytes; ours %.3f s (plain page %.3f s), Qt %.3f s (plain %.3f s)\n", l, b, po, so, pq, sq;
    printf "RATIO %s-vs-plain %.3f\n", l, po / so;
    printf "RATIO %s-ours-vs-qt %.3f\n", l, po / pq }'
}
awk 'BEGIN {
  srand(5);
  for (i = 0; i < 40000; i++) {
    printf "<a name=\"n%d\">w</a> ", int(rand() * 1000000000);
    if (i % 10 == 9) printf "\n<p>";
  }
}' > "$WORK/anchors.htm"
for page in runs images anchors; do plain_page "$(stat -c %s "$WORK/$page.htm")" "$WORK/plain-$page.htm"; done
LIST_BLOCKS=$(field BLOCKS "$("$BENCH" ours "$WORK/lists.htm")")
awk -v n="$LIST_BLOCKS" 'BEGIN { for (i = 1; i < n; i++) printf "item %d<br>\n", i }' > "$WORK/plain-lists.htm"
echo "lists: $LIST_BLOCKS blocks; the plain page has as many"
sleep 3   # the folders settle
patho lists "$WORK/lists.htm"
patho runs "$WORK/runs.htm"
patho images "$WORK/images.htm" --images
patho anchors "$WORK/anchors.htm"

# A text file of 200,000 short lines (600 KB) opened as text, laid out at 800 pixels,
# against setPlainText.
awk 'BEGIN { for (i = 0; i < 200000; i++) printf "%02d\n", i % 100 }' > "$WORK/lines.txt"
to=$("$BENCH" ours --text "$WORK/lines.txt")
tq=$("$BENCH" qt --text "$WORK/lines.txt")
awk -v b="$(stat -c %s "$WORK/lines.txt")" -v os="$(field SECONDS "$to")" -v qs="$(field SECONDS "$tq")" \
    -v om="$(( $(field PEAK_KB "$to") - $(field START_KB "$to") ))" \
    -v qm="$(( $(field PEAK_KB "$tq") - $(field START_KB "$tq") ))" 'BEGIN {
  printf "text file: %d bytes, 200000 lines; ours %.3f s, %.1f MB over the start; Qt %.3f s, %.1f MB\n",
    b, os, om / 1024, qs, qm / 1024;
  printf "RATIO text-time %.3f\nRATIO text-memory %.3f\n", os / qs, om / qm }'

# Start-up: RenderPage on an empty page to its PNG, against a QTextDocument
# program doing the same (best of BENCH_REPEAT runs each, five when unset,
# whole processes, the two taking turns).
RENDER=$BUILD/tests/render/RenderPage
QTRENDER=$BUILD/bench/QtRenderBench
if [ -x "$RENDER" ] && [ -x "$QTRENDER" ]; then
  echo "<html><body></body></html>" > "$WORK/empty.htm"
  once() { # command...: seconds
    local t0 t1
    t0=$(date +%s.%N); "$@" > /dev/null 2>&1; t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
  }
  ro=999 rq=999
  for _ in $(seq "${BENCH_REPEAT:-5}"); do
    ro=$(awk -v a="$ro" -v s="$(once "$RENDER" "$WORK/empty.htm" "$WORK/ours.png" 640 480)" 'BEGIN { print (s < a) ? s : a }')
    rq=$(awk -v a="$rq" -v s="$(once "$QTRENDER" "$WORK/empty.htm" "$WORK/qt.png" 640 480)" 'BEGIN { print (s < a) ? s : a }')
  done
  awk -v o="$ro" -v q="$rq" 'BEGIN {
    printf "empty page to PNG: RenderPage %.3f s, QTextDocument program %.3f s\nRATIO start-up %.3f\n", o, q, o / q }'
fi

# Tables: a generated table of 2,000 rows and 4 columns (text, links, and a
# nested 3 x 3 table every 100 rows), ours against Qt's engine on the same
# HTML; then one cell spanning 30 columns and 60,000 rows against a plain
# one-column table page of the same size, with each against Qt beside it.
TABLE_PAGE=$WORK/table2000.htm
awk 'BEGIN {
  srand(11);
  split("the of viewer page layout table text line word font list link anchor cell row column", w, " ");
  nw = length(w);
  print "<html><head><title>Generated table</title></head><body>";
  print "<table border cellpadding=2>";
  for (r = 1; r <= 2000; r++) {
    line = "<tr><td>" r "</td>";
    for (c = 2; c <= 4; c++) {
      cell = "";
      n = 2 + int(rand() * 6);
      for (i = 0; i < n; i++) {
        word = w[1 + int(rand() * nw)];
        if (rand() < 0.1) word = "<a href=\"page" int(rand() * 100) ".htm\">" word "</a>";
        cell = cell word " ";
      }
      if (c == 4 && r % 100 == 0) {
        cell = cell "<table border>";
        for (i = 1; i <= 3; i++) cell = cell "<tr><td>a" i "<td>b" i "<td>c" i;
        cell = cell "</table>";
      }
      line = line "<td>" cell "</td>";
    }
    print line "</tr>";
  }
  print "</table></body></html>";
}' > "$TABLE_PAGE"
measure "table of 2,000 rows" "$TABLE_PAGE"
awk -v o="$OURS_S" -v q="$QT_S" 'BEGIN { printf "RATIO table-2000 %.3f (target at most 0.5)\n", o / q }'

ROWSPAN_PAGE=$WORK/rowspan.htm
PLAIN_PAGE=$WORK/plain.htm
awk 'BEGIN { printf "<html><body><table border><tr><td colspan=30 rowspan=60000>x";
             for (i = 1; i < 60000; i++) printf "<tr>"; print "</table></body></html>" }' > "$ROWSPAN_PAGE"
size=$(wc -c < "$ROWSPAN_PAGE")
awk -v size="$size" 'BEGIN { printf "<html><body><table border>"; n = 48;
             while (n < size) { printf "<tr><td>x"; n += 9 } print "</table></body></html>" }' > "$PLAIN_PAGE"
measure "one cell over 30 columns and 60,000 rows" "$ROWSPAN_PAGE"
SPAN_OURS=$OURS_S
SPAN_QT=$QT_S
measure "plain table page of the same size" "$PLAIN_PAGE"
awk -v o="$SPAN_OURS" -v p="$OURS_S" -v q="$SPAN_QT" -v pq="$QT_S" 'BEGIN {
  printf "RATIO table-rowspan-vs-plain %.3f (target at most 2; against Qt: spanning %.3f, plain %.3f)\n",
    o / p, o / q, p / pq }'

# Printing: a generated page of about 50 printed pages (headings, paragraphs
# and a table per page), printed into a PDF (A4, 300 dots per inch) by our
# Print(1, 9999) and by Qt's rich-text engine, each after its load.
PRINT_BENCH=$BUILD/bench/PrintBench
if [ -x "$PRINT_BENCH" ]; then
  PRINTED=$WORK/printed.htm
  awk 'BEGIN {
    srand(11);
    split("the of viewer page layout table text line word font list link paper " \
          "printer scroll margin block cell image colour heading paragraph item " \
          "document parser element width height border style window program", w, " ");
    nw = length(w);
    print "<html><head><title>Printed page</title></head><body>";
    for (sec = 1; sec <= 50; sec++) {
      printf "<h2>Section %d</h2>\n", sec;
      for (p = 0; p < 9; p++) {
        line = "<p>";
        n = 60 + int(rand() * 40);
        for (i = 0; i < n; i++) {
          word = w[1 + int(rand() * nw)];
          if (rand() < 0.05) word = "<b>" word "</b>";
          line = line word " ";
        }
        print line "</p>";
      }
      print "<table border=1 cellpadding=2>";
      for (r = 0; r < 4; r++) {
        line = "<tr>";
        for (c = 0; c < 3; c++)
          line = line "<td>" w[1 + int(rand() * nw)] " " w[1 + int(rand() * nw)] "</td>";
        print line "</tr>";
      }
      print "</table>";
    }
    print "</body></html>";
  }' > "$PRINTED"
  pages() { pdfinfo "$1" 2>/dev/null | awk '$1 == "Pages:" { print $2 }'; }
  ours=$("$PRINT_BENCH" ours "$PRINTED" "$WORK/ours.pdf")
  qt=$("$PRINT_BENCH" qt "$PRINTED" "$WORK/qt.pdf")
  for engine in ours qt; do
    if [ $engine = ours ]; then out=$ours; else out=$qt; fi
    printf "  print %-4s %8.3f s  %s pages  %s bytes of PDF\n" $engine "$(field SECONDS "$out")" \
      "$(pages "$WORK/$engine.pdf")" "$(field PDF_BYTES "$out")"
  done
  awk -v o="$(field SECONDS "$ours")" -v q="$(field SECONDS "$qt")" \
      -v ob="$(field PDF_BYTES "$ours")" -v qb="$(field PDF_BYTES "$qt")" \
      'BEGIN { printf "RATIO print-pdf %.3f (PDF %d bytes, Qt %d bytes)\n", o / q, ob, qb }'
fi

# Many controls: a page of 40,000 INPUTs and one of a SELECT with 50,000
# OPTIONs against a plain page of about 1 MB, and each against Qt's engine:
# parse, layout and the first paint of an 800 x 600 view, and peak memory.
PLAIN=$WORK/plain.htm
INPUTS=$WORK/inputs.htm
OPTIONS=$WORK/options.htm
awk -v limit=1000000 'BEGIN { size = 0; while (size < limit) { line = "<p>Plain words of a paragraph with a <b>bold</b> word and <a href=\"x.htm\">a link</a> in it."; print line; size += length(line) + 1 } }' > "$PLAIN"
awk 'BEGIN { print "<html><body><form>"; for (i = 0; i < 40000; i++) printf "<input name=f%05d value=v>\n", i; print "</form></body></html>" }' > "$INPUTS"
awk 'BEGIN { print "<html><body><form><select name=s>"; for (i = 0; i < 50000; i++) printf "<option>option %05d\n", i; print "</select></form></body></html>" }' > "$OPTIONS"

phases() { # engine, file: "parse layout paint peak_kb"
  local out
  out=$("$BENCH" phases "$1" "$2")
  echo "$(field PARSE_S "$out") $(field LAYOUT_S "$out") $(field PAINT_S "$out") $(field PEAK_KB "$out")"
}
print_phases() { # label, parse, layout, paint, peak_kb
  awk -v l="$1" -v a="$2" -v b="$3" -v c="$4" -v m="$5" 'BEGIN {
    printf "  %s parse %.3f s  layout %.3f s  first paint %.3f s  peak %.1f MB\n", l, a, b, c, m / 1024 }'
}
read -r PP PL PD PM <<<"$(phases ours "$PLAIN")"
read -r QPP QPL QPD QPM <<<"$(phases qt "$PLAIN")"
echo "plain page: $(wc -c <"$PLAIN") bytes"
print_phases "ours" "$PP" "$PL" "$PD" "$PM"
print_phases "qt  " "$QPP" "$QPL" "$QPD" "$QPM"
for page in inputs options; do
  if [ $page = inputs ]; then f=$INPUTS; label="40,000 INPUTs"; else f=$OPTIONS; label="a SELECT of 50,000 OPTIONs"; fi
  read -r FP FL FD FM <<<"$(phases ours "$f")"
  read -r QP QL QD QM <<<"$(phases qt "$f")"
  echo "$label: $(wc -c <"$f") bytes"
  print_phases "ours" "$FP" "$FL" "$FD" "$FM"
  print_phases "qt  " "$QP" "$QL" "$QD" "$QM"
  awk -v p=$page -v t="$(awk -v a="$FP" -v b="$FL" -v c="$FD" 'BEGIN { print a + b + c }')" \
      -v pt="$(awk -v a="$PP" -v b="$PL" -v c="$PD" 'BEGIN { print a + b + c }')" \
      -v qt="$(awk -v a="$QP" -v b="$QL" -v c="$QD" 'BEGIN { print a + b + c }')" \
      -v m="$FM" -v pm="$PM" -v qm="$QM" 'BEGIN {
    printf "RATIO forms-vs-plain-time-%s %.3f\n", p, t / pt
    printf "RATIO forms-vs-plain-memory-%s %.3f\n", p, m / pm
    printf "RATIO forms-vs-qt-time-%s %.3f\n", p, t / qt
    printf "RATIO forms-vs-qt-memory-%s %.3f\n", p, m / qm }'
done
