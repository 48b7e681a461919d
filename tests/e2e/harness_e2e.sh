#!/usr/bin/env bash
# End-to-end checks of the real scale-compare binary under Xvfb, each in a
# fresh working folder.
#   harness_e2e.sh CASE BINARY DATA_DIR
set -euo pipefail

case_name=$1
binary=$(realpath "$2")
data=$(realpath "$3")
self=$(realpath "$0")
# Qt and the X libraries keep allocations until exit; that is not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

run_harness() {  # runs the binary under Xvfb; sets status, out, err
  set +e
  xvfb-run -a -s "-screen 0 1600x1200x24" "$binary" >out.txt 2>err.txt
  status=$?
  set -e
}

# Every line after the header is a well-formed line of the next percentage
# from 1, with a verdict that matches its totals.
check_report_lines() {
  [ "$(head -n 1 comparison.txt)" = "The total difference between pixel values is given here:" ] ||
    fail "bad header"
  tail -n +2 comparison.txt | awk -F'\t' '
    {
      expected = sprintf("Scale: %d%%", NR)
      if ($1 != expected) { print "line " NR+1 ": " $0; exit 1 }
      if ($2 !~ /^ Bresenham: [0-9]+$/ || $3 !~ /^ CVResize: [0-9]+$/) { print "fields: " $0; exit 1 }
      b = substr($2, 13) + 0; n = substr($3, 12) + 0
      v = b < n ? "Bresenham" : (b > n ? "CV" : "Same")
      if ($4 != v || NF != 4) { print "verdict: " $0; exit 1 }
    }' || fail "malformed report line"
}

check_load_failure() {
  printf 'an earlier report\n' >comparison.txt
  run_harness
  [ "$status" -eq 255 ] || fail "exit status $status, expected 255"
  [ "$(cat out.txt)" = "Could not load image" ] || fail "stdout: $(cat out.txt)"
  [ "$(cat comparison.txt)" = "an earlier report" ] || fail "report was touched"
}

check_report_failure() {
  cp "$data/chelsea.jpg" mexico.jpg
  run_harness
  [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
  grep -q 'comparison.txt' err.txt || fail "no message naming the report: $(cat err.txt)"
}

case "$case_name" in
  full_sweep)
    cp "$data/coffee.jpg" mexico.jpg
    run_harness
    [ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
    [ ! -s out.txt ] || fail "unexpected output: $(cat out.txt)"
    [ "$(wc -l <comparison.txt)" -eq 500 ] || fail "$(wc -l <comparison.txt) lines"
    check_report_lines
    # 600 is a multiple of 4, so at 100 % both round trips are exact.
    [ "$(sed -n 101p comparison.txt)" = "$(printf 'Scale: 100%%\t Bresenham: 0\t CVResize: 0\tSame')" ] ||
      fail "line of 100 %: $(sed -n 101p comparison.txt)"
    ;;
  missing_input)
    check_load_failure
    ;;
  undecodable_input)
    printf 'this is not an image\n' >mexico.jpg
    check_load_failure
    ;;
  report_is_directory)
    mkdir comparison.txt
    check_report_failure
    ;;
  report_on_full_disk)
    ln -s /dev/full comparison.txt
    check_report_failure
    ;;
  escape_mid_sweep)
    cp "$data/coffee.jpg" mexico.jpg
    set +e
    xvfb-run -a -s "-screen 0 1600x1200x24" "$self" escape_inner "$binary" "$data" "$work"
    status=$?
    set -e
    [ "$status" -eq 0 ] || fail "inner run failed with $status"
    lines=$(wc -l <comparison.txt)
    [ "$lines" -gt 20 ] && [ "$lines" -lt 500 ] || fail "$lines lines after ESC"
    check_report_lines
    ;;
  escape_inner)  # runs inside xvfb-run: start, wait for progress, press ESC
    cd "$4"
    "$binary" >out.txt 2>err.txt &
    pid=$!
    for _ in $(seq 600); do
      [ "$(wc -l <comparison.txt 2>/dev/null || echo 0)" -ge 21 ] && break
      sleep 0.1
    done
    window=$(xdotool search --sync --name '^Undo Bresenham$' | head -n 1)
    xdotool windowfocus --sync "$window" key Escape
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "still running after ESC"; fi
    wait "$pid" || fail "exit status $? after ESC"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
