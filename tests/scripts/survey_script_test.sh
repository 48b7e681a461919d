#!/usr/bin/env bash
# scripts/survey with options and no input fills in its default inputs, so
# that `--resume` alone goes on from (or finds finished) the default survey.
#   survey_script_test.sh SURVEY_SCRIPT SCALE_SURVEY
set -euo pipefail
script=$(realpath "$1")
export SCALE_SURVEY=$(realpath "$2")
root=$(cd "$(dirname "$script")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# One scale and one method keep it short; --resume with no journal starts.
args=(--resume --scales 50 --methods bresenham --jobs 2 --quiet --out "$work/out")
"$script" "${args[@]}" 2>err.txt || fail "the first run: $(cat err.txt)"
grep -q 'surveying data/ and the zone plate' err.txt || fail "no word of the default inputs"
inputs=$(tail -n +2 out/results.csv | cut -d, -f1 | tr '\n' ' ')
expected="$root/data/chelsea.jpg $root/data/coffee.jpg pattern:zoneplate:512x512 pattern:checker:256x256 "
[ "$inputs" = "$expected" ] || fail "rows of '$inputs', not of '$expected'"

# The same again: the survey is finished, nothing to do.
"$script" "${args[@]}" 2>err.txt || fail "the second run: $(cat err.txt)"
grep -q 'is complete: nothing was run' err.txt || fail "not found complete: $(cat err.txt)"

# An input given, or --help: passed on as they are.
"$script" --scales 50 --methods bresenham --quiet --out "$work/one" pattern:checker:16x16 2>err.txt ||
  fail "with an input: $(cat err.txt)"
[ "$(tail -n +2 one/results.csv | cut -d, -f1)" = pattern:checker:16x16 ] || fail "defaults added to an input"
"$script" --help >help.txt 2>&1 || fail "--help failed"
grep -q 'Usage' help.txt || fail "--help printed no usage"
[ ! -e run ] || fail "wrote run/ in the working folder"
echo "scripts/survey: the defaults with options alone, and arguments passed on."
