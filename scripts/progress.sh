# Sourced by the scripts that build: a line per stage on stderr, and a
# CMake build that shows its targets as they are done (the whole log only
# when it fails), so that a first build of a few minutes is not silent.

# stage NAME TEXT: "NAME: TEXT" on stderr.
stage() { echo "$1: $2" >&2; }

# cmake_build ARGS...: `cmake --build ARGS...`, its "[ NN%] Built target"
# lines on stderr; on failure its whole output.
cmake_build() {
  local log status
  log=$(mktemp)
  set +e
  cmake --build "$@" 2>&1 | tee "$log" | grep --line-buffered -E '^\[ *[0-9]+%\] Built target ' >&2
  status=${PIPESTATUS[0]}
  set -e
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}
