# Sourced by the scripts that build: a line per stage on stderr, and
# commands whose output is kept back but for the lines that show progress
# (the whole output only when they fail), so that a first build of a few
# minutes is not silent.

# stage NAME TEXT: "NAME: TEXT" on stderr.
stage() { echo "$1: $2" >&2; }

# The lines that show progress: CMake's finished targets, and emscripten
# building its own libraries (the first time it is used).
progress_lines='^\[ *[0-9]+%\] Built target |^cache:INFO: generating system'

# with_progress COMMAND...: runs it, its progress lines on stderr; on
# failure its whole output.
with_progress() {
  local log status
  log=$(mktemp)
  set +e
  "$@" 2>&1 | tee "$log" | grep --line-buffered -E "$progress_lines" >&2
  status=${PIPESTATUS[0]}
  set -e
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# cmake_build ARGS...: `cmake --build ARGS...` with its progress.
cmake_build() { with_progress cmake --build "$@"; }
