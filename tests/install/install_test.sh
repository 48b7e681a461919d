#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, then builds and runs a small
# project that finds the scaler there with find_package, and the same
# program built from `pkg-config --cflags --libs` alone (which links the
# shared library).
#   install_test.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
consumer=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The libraries in Debian's multiarch folder, as the packages have them.
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for installed in bin/scale-compare include/bresenham_scaler.h "$libdir/libbresenham_scaler.a" \
                 "$libdir/cmake/BresenhamScaler/BresenhamScalerConfig.cmake" \
                 "$libdir/pkgconfig/bresenham_scaler.pc"; do
  [ -e "$work/prefix/$installed" ] || { echo "FAIL: $installed not installed" >&2; exit 1; }
done
# The .pc file names the prefix installed into.
grep -qxF "prefix=$work/prefix" "$work/prefix/$libdir/pkgconfig/bresenham_scaler.pc" ||
  { echo "FAIL: the .pc file's prefix is not $work/prefix" >&2; exit 1; }
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
expected=$(<"$consumer/expected.txt")
actual=$("$work/consumer/consumer")
[ "$actual" = "$expected" ] || { echo "FAIL: consumer printed:"; echo "$actual"; exit 1; } >&2

pcdir=$(dirname "$(find "$work/prefix" -name bresenham_scaler.pc)")
[ -n "$pcdir" ] || { echo "FAIL: no bresenham_scaler.pc installed" >&2; exit 1; }
read -r -a flags <<<"$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs bresenham_scaler)"
"${CXX:-c++}" -o "$work/pc-consumer" "$consumer/main.cpp" "${flags[@]}"
actual=$(LD_LIBRARY_PATH="$(dirname "$pcdir")" "$work/pc-consumer")
[ "$actual" = "$expected" ] || { echo "FAIL: the pkg-config consumer printed:"; echo "$actual"; exit 1; } >&2
echo PASS
