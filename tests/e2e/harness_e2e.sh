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

# The frame around the window whose title is $1, with or without a note of
# its scale: "x y width height" on the screen; the client's in client_*.
frame_of() {
  local id info extents
  id=$(xdotool search --onlyvisible --name "^$1( \\(|\$)" | head -n 1)
  [ -n "$id" ] || return 1
  info=$(xwininfo -id "$id")
  client_x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  client_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  client_w=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  client_h=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
  [ -n "$extents" ] || return 1
  read -r left right top bottom <<<"$extents"
  title=$(xdotool getwindowname "$id")
  echo "$((client_x - left)) $((client_y - top)) $((client_w + left + right)) $((client_h + top + bottom))"
}

# All three frames, one line each in the order of the titles, once the
# window manager has stopped moving them (up to 30 s: on a machine busy with
# other tests, a 4000 x 2667 photograph's windows took more than 5 s to be
# mapped and framed).
frames() {
  local previous="" current
  for _ in $(seq 300); do
    current=$(for t in "Original" "Undo Nearest Neighbor" "Undo Bresenham"; do frame_of "$t" || echo none; done)
    [ "$current" = "$previous" ] && ! grep -q none <<<"$current" && { echo "$current"; return 0; }
    previous=$current
    sleep 0.1
  done
  fail "the windows did not settle: $current"
}

# $1 is the screen, $2 the photograph.
check_window_layout() {
  local work_area
  work_area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | cut -d, -f1-4 | tr -d ',')
  [ -n "$work_area" ] || work_area="0 0 ${1%x*} ${1#*x}"
  frames >frames.txt
  # 1920 pixels leave room for a row of three readable status bars.
  local row=0
  [ "${1%x*}" -ge 1920 ] && row=1
  awk -v area="$work_area" -v row="$row" '
    { x[NR] = $1; y[NR] = $2; w[NR] = $3; h[NR] = $4 }
    END {
      split(area, a, " ")
      for (i = 1; i <= 3; ++i) {
        if (x[i] < a[1] || y[i] < a[2] || x[i] + w[i] > a[1] + a[3] || y[i] + h[i] > a[2] + a[4]) {
          print "window " i " lies outside the work area " area; exit 1
        }
        for (j = i + 1; j <= 3; ++j) {
          if (x[i] < x[j] + w[j] && x[j] < x[i] + w[i] && y[i] < y[j] + h[j] && y[j] < y[i] + h[i]) {
            print "windows " i " and " j " overlap"; exit 1
          }
          if (row && y[j] != y[i]) { print "windows " i " and " j " are not in one row"; exit 1 }
          # Reading order: left to right, then the next row down.
          if (!(y[j] >= y[i] + h[i] || (y[j] == y[i] && x[j] >= x[i] + w[i]))) {
            print "window " j " is not after window " i; exit 1
          }
        }
      }
    }' frames.txt || fail "$1, $2: $(awk '{ printf "%s; ", $0 }' frames.txt)"
  frame_of "Original" >/dev/null
  local one_to_one=false
  [ "$2" = coffee.jpg ] && [ "${1%x*}" -ge 1920 ] && one_to_one=true
  if $one_to_one; then
    [ "$title" = "Original" ] || fail "$1, $2: scaled down: $title"
    # The photograph's own pixels, somewhere below the tool bar.
    import -window root screen.png
    convert screen.png -crop "${client_w}x${client_h}+${client_x}+${client_y}" +repage client.png
    compare -metric AE -subimage-search client.png "$data/coffee.jpg" null: 2>compare.txt ||
      fail "$1, $2: not shown at 1:1: $(cat compare.txt)"
  else
    [[ "$title" =~ ^Original\ \(shown\ at\ [0-9]+\.[0-9]%\)$ ]] || fail "$1, $2: title '$title'"
  fi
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
      window=$(xdotool search --sync --name '^Undo Bresenham( |$)' | head -n 1)
      xdotool windowfocus --sync "$window" key Escape
    fi
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fail "still running"; fi
    wait "$pid" || fail "exit status $?"
    ;;
  window_layout_*)
    # On a WIDTHxHEIGHT screen with a window manager, the windows of a
    # 4000 x 2667 photograph and of the 600 x 400 one lie inside the work
    # area, none over another, in reading order. Where three fit side by
    # side, the small one is shown at 1:1 and its report is a full run's.
    screen=${case_name#window_layout_}
    convert "$data/coffee.jpg" -resize '4000x2667!' large.jpg
    for photo in large.jpg "$data/coffee.jpg"; do
      cp "$photo" mexico.jpg
      rm -f comparison.txt
      xvfb --screen "$screen" "$self" layout_inner "$binary" "$data" "$work" "$screen" \
        "$(basename "$photo")" || fail "$screen, $(basename "$photo"): the checks above failed"
      if [ "$photo" = large.jpg ]; then expect_partial_report 3; else check_report_lines; fi
    done
    cmp -s comparison.txt "$(dirname "$self")/../fixtures/comparison-coffee.txt" ||
      fail "the report of the small photograph differs from the fixture"
    ;;
  layout_inner)  # inside xvfb-run: start under openbox, check the windows, stop as $6 says
    cd "$4"
    screen=$5
    openbox >/dev/null 2>&1 &
    for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
    "$binary" >out.txt 2>err.txt &
    pid=$!
    wait_for_lines 3
    check_window_layout "$screen" "$6"
    if [ "$6" = large.jpg ]; then
      window=$(xdotool search --onlyvisible --name '^Undo Bresenham ' | head -n 1)
      xdotool windowfocus --sync "$window" key Escape
    fi
    wait "$pid" || fail "exit status $?: $(cat err.txt)"
    exit 0
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
