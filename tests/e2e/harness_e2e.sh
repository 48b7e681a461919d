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

xvfb() { "$(dirname "$self")/../../scripts/with-xvfb" "$@"; }

report_lines() { if [ -f comparison.txt ]; then wc -l <comparison.txt; else echo 0; fi; }

# Waits up to 30 s for the report to reach $1 lines.
wait_for_lines() {
  for _ in $(seq 600); do
    [ "$(report_lines)" -ge "$1" ] && return 0
    sleep 0.05
  done
  fail "the report never reached $1 lines: $(cat err.txt 2>/dev/null)"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

run_harness() {  # runs the binary under Xvfb; sets status, out, err
  set +e
  xvfb "$binary" >out.txt 2>err.txt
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

# Runs this script's MODE under Xvfb with the usual arguments and more.
run_inner() {
  local mode=$1; shift
  xvfb "$self" "$mode" "$binary" "$data" "$work" "$@" || fail "$mode failed: $(cat err.txt 2>/dev/null)"
}

# A report of at least $1 lines and fewer than 500, all well formed.
expect_partial_report() {
  lines=$(wc -l <comparison.txt)
  [ "$lines" -ge "$1" ] && [ "$lines" -lt 500 ] || fail "$lines lines"
  check_report_lines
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
  undecodable_inputs)
    make_input() {
      rm -rf mexico.jpg
      case $1 in
        empty) : >mexico.jpg ;;
        text) printf 'this is not an image\n' >mexico.jpg ;;
        cut_header) head -c 120 "$data/coffee.jpg" >mexico.jpg ;;
        directory) mkdir mexico.jpg ;;
        dangling_link) ln -s "$work/nowhere.jpg" mexico.jpg ;;
        huge_header) printf 'P6\n100000 100000\n255\n\001\002' >mexico.jpg ;;
      esac
    }
    for input in empty text cut_header directory dangling_link huge_header; do
      make_input "$input"
      case_name="undecodable_inputs: $input" check_load_failure
    done
    ;;
  report_is_directory)
    mkdir comparison.txt
    check_report_failure
    ;;
  report_on_full_disk)
    ln -s /dev/full comparison.txt
    check_report_failure
    ;;
  interrupted)
    # A full run's report is the reference; runs stopped by SIGTERM and by
    # SIGKILL must leave a prefix of it, made of whole lines.
    cp "$data/chelsea.jpg" mexico.jpg
    run_harness
    [ "$status" -eq 0 ] || fail "reference run: exit status $status"
    mv comparison.txt reference.txt
    for signal in TERM KILL; do
      run_inner interrupt_inner "$signal"
      expect_partial_report 31
      [ "$(tail -c 1 comparison.txt | od -An -c | tr -d ' ')" = '\n' ] || fail "SIG$signal left a partial line"
      head -n "$lines" reference.txt | cmp -s - comparison.txt || fail "SIG$signal report is not a prefix of a full run's"
    done
    ;;
  interrupt_inner)  # inside xvfb-run: start, wait for 31 lines, send the signal
    cd "$4"
    "$binary" >out.txt 2>err.txt &
    pid=$!
    wait_for_lines 31
    kill -s "$5" "$pid"
    wait "$pid" && fail "SIG$5 run exited 0"
    exit 0
    ;;
  out_of_memory)
    # The memory limit leaves room for the windows and the low percentages
    # of a 2000 x 1500 image but not for its scaled images near 499 %.
    cp "$data/chelsea.jpg" mexico.jpg
    run_inner measure_inner
    limit_kb=$(( $(cat vm_kb.txt) + 200 * 1024 ))
    { printf 'P6\n2000 1500\n255\n'; head -c $((2000 * 1500 * 3)) /dev/urandom; } >mexico.jpg
    set +e
    xvfb bash -c "ulimit -v $limit_kb; exec '$binary'" >out.txt 2>err.txt
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "exit status $status under a limit of $limit_kb KiB: $(cat err.txt)"
    grep -q 'scale-compare: the sweep stopped' err.txt || fail "no message: $(cat err.txt)"
    expect_partial_report 2
    echo "stopped after $((lines - 1)) percentages: $(cat err.txt)"
    ;;
  measure_inner)  # inside xvfb-run: the program's virtual size once it sweeps a small image
    cd "$4"
    "$binary" >/dev/null 2>err.txt &
    pid=$!
    wait_for_lines 21
    awk '/^VmPeak/ { print $2 }' "/proc/$pid/status" >vm_kb.txt
    kill "$pid"
    wait "$pid" || true
    rm comparison.txt
    ;;
  close_window | escape_mid_sweep)
    # ESC, or closing a window through a window manager as a user would,
    # ends the sweep part-way with status 0.
    cp "$data/coffee.jpg" mexico.jpg
    run_inner stop_inner "$case_name"
    expect_partial_report 21
    ;;
  stop_inner)  # inside xvfb-run: start, wait for progress, stop as $5 says
    cd "$4"
    [ "$5" = close_window ] && { openbox >/dev/null 2>&1 & }
    "$binary" >out.txt 2>err.txt &
    pid=$!
    wait_for_lines 21
    if [ "$5" = close_window ]; then
      wmctrl -c "Undo Nearest Neighbor"
    else
      window=$(xdotool search --sync --name '^Undo Bresenham$' | head -n 1)
      xdotool windowfocus --sync "$window" key Escape
    fi
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "still running"; fi
    wait "$pid" || fail "exit status $?"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
