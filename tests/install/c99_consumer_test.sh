#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, then builds a C99 program
# with `pkg-config --cflags --libs` alone and runs it against the installed
# shared library (through an emulator for a cross build).
#   c99_consumer_test.sh BUILD_DIR SOURCE_DIR C_COMPILER [EMULATOR ARGS...]
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
cc=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pcdir=$(dirname "$(find "$work/prefix" -name bresenham_scaler.pc)")
libdir=$(dirname "$(find "$work/prefix" -name 'libbresenham_scaler.so.*' -type f)")
read -r -a flags <<<"$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs bresenham_scaler)"
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/c-consumer" "$source/main.c" "${flags[@]}"
# The program loads the library by its SONAME, which carries the major version.
soname=$(find "$libdir" -regextype posix-extended -regex '.*/libbresenham_scaler\.so\.[0-9]+' -printf '%f\n')
[ -n "$soname" ] || { echo "FAIL: no libbresenham_scaler.so.MAJOR installed" >&2; exit 1; }
readelf -d "$work/c-consumer" | grep -q "NEEDED.*\[$soname\]" ||
  { echo "FAIL: the consumer does not load $soname" >&2; exit 1; }
expected=$(<"$source/expected.txt")
actual=$(LD_LIBRARY_PATH="$libdir" "$@" "$work/c-consumer")
[ "$actual" = "$expected" ] || { echo "FAIL: the C99 consumer printed:"; echo "$actual"; exit 1; } >&2
echo PASS
