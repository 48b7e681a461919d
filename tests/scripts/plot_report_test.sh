#!/usr/bin/env bash
# scripts/plot-report on a real report, and on reports it must refuse.
#   plot_report_test.sh PLOT_SCRIPT REAL_REPORT
set -euo pipefail
plot=$(realpath "$1")
real=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Width and height from the PNG's IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

"$plot" "$real" plot.png >/dev/null || fail "a real report was refused"
[ "$(head -c 8 plot.png | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "not a PNG"
[ "$(png_size plot.png)" = "1200x700" ] || fail "PNG of $(png_size plot.png)"
[ "$(stat -c %s plot.png)" -gt 20000 ] || fail "suspiciously small PNG"

refuse() {  # name, report file; the script must fail with a message and write no PNG
  rm -f refused.png
  if "$plot" "$2" refused.png >out.txt 2>err.txt; then fail "$1: accepted"; fi
  grep -q 'plot-report:' err.txt || fail "$1: no message"
  [ ! -e refused.png ] || fail "$1: wrote a PNG"
}
refuse missing "$work/nothing.txt"
: >empty.txt; refuse empty empty.txt
head -n 1 "$real" >header-only.txt; refuse "header only" header-only.txt
sed '1s/.*/Some other file/' "$real" >bad-header.txt; refuse "bad header" bad-header.txt
sed '50s/Bresenham: /Bresenham:x/' "$real" >bad-line.txt; refuse "bad line" bad-line.txt
printf '\211PNG\r\n' >binary.txt; refuse binary binary.txt
echo PASS
