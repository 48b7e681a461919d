#!/usr/bin/env bash
# Makes the Debian packages of the build tree with cpack, reads their
# dependencies back with dpkg-deb --info, checks them with lintian, then
# uses their contents from a folder they are unpacked into (dpkg-deb -x;
# the machine's own packages are never touched): a C program built with
# pkg-config alone, the CMake consumer through find_package, the Python
# module under Debian's python3 and its tests, scale-survey, the Slurm
# launcher and the GStreamer plugin under gst-inspect-1.0.
#   debian_packages_test.sh BUILD_DIR SOURCE_DIR C_COMPILER PYTHON
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
cc=$3
python=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
major=${version%%.*}
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
library=libbresenham-scaler$major
packages=()
for name in "$library" libbresenham-scaler-dev python3-bresenham-scaler bresenham-scaler-tools \
            gstreamer1.0-bresenham-scaler; do
  deb=$work/packages/${name}_${version}_$arch.deb
  [ -f "$deb" ] || fail "no $(basename "$deb") among: $(cd "$work/packages" && ls ./*.deb)"
  packages+=("$deb")
done
field() { dpkg-deb --field "$work/packages/${1}_${version}_$arch.deb" "$2"; }
depends_on() { # PACKAGE DEPENDENCY-TEXT
  grep -qF -- "$2" <<<"$(field "$1" Depends | tr ',' '\n' | sed 's/^ *//')" ||
    fail "$1 does not depend on '$2': $(field "$1" Depends)"
}

# What dpkg-deb --info shows: the -dev package wants its library's exact
# version; the library's shlibs lets programs run with any later version.
depends_on libbresenham-scaler-dev "$library (= $version)"
dpkg-deb --info "${packages[0]}" shlibs | grep -qxF "libbresenham_scaler $major $library (>= $version)" ||
  fail "shlibs of $library: $(dpkg-deb --info "${packages[0]}" shlibs)"
depends_on python3-bresenham-scaler "python3-numpy"
depends_on python3-bresenham-scaler "python3 (>= "
depends_on bresenham-scaler-tools "gnuplot"

dpkg-deb -x "${packages[0]}" "$work/root"
for deb in "${packages[@]:1}"; do dpkg-deb -x "$deb" "$work/root"; done
root=$work/root
libdir=$(dirname "$(find "$root" -name "libbresenham_scaler.so.$major" | head -n 1)")

# Every library a binary names comes from a package that it depends on
# (dpkg-shlibdeps named them), or from the unpacked packages.
owner_of() { # LIBRARY-PATH: the package that holds it, under any of its names
  local real=$(realpath "$1") name
  for name in "$1" "$real" "${1#/usr}" "/usr${1#/usr}" "${real#/usr}" "/usr${real#/usr}"; do
    dpkg -S "$name" 2>/dev/null | head -n 1 | cut -d: -f1 | grep . && return
  done
  fail "no package holds $1"
}
needs_packages_of() { # PACKAGE FILE
  local names paths library_path owner
  names=$(field "$1" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
  paths=$(resolved_needs "$2")
  while read -r library_path; do
    case $library_path in "$root"/*) continue ;; esac
    owner=$(owner_of "$library_path")
    grep -qxF "$owner" <<<"$names" ||
      fail "$1: $(basename "$2") loads $library_path of $owner, not in: $(field "$1" Depends)"
  done <<<"$paths"
}
resolved_needs() { # FILE: where each library it names itself (NEEDED) is found
  local resolved soname
  resolved=$(LD_LIBRARY_PATH=$libdir ldd "$1")
  for soname in $(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # "soname => path (address)", or "path (address)" for the loader.
    grep -F -e "$soname => " -e "/$soname " <<<"$resolved" | sed -n 's/.* => //; s/^[[:space:]]*\(\/[^ ]*\) .*/\1/p' | grep . ||
      fail "$(basename "$1") needs $soname, which is not found"
  done
}
needs_packages_of "$library" "$libdir/libbresenham_scaler.so.$major"
needs_packages_of python3-bresenham-scaler "$(find "$root" -name '_scaler.*.so')"
for program in scale-compare scale-survey; do
  needs_packages_of bresenham-scaler-tools "$root/usr/bin/$program"
done
# The plugin lies in GStreamer's own plugin folder and loads GStreamer's
# libraries only (the scaler is linked in).
plugin=$root$(pkg-config --variable=pluginsdir gstreamer-1.0)/libgstbresenhamscaler.so
[ -f "$plugin" ] || fail "no $plugin"
needs_packages_of gstreamer1.0-bresenham-scaler "$plugin"
depends_on gstreamer1.0-bresenham-scaler "libgstreamer-plugins-base1.0-0"

lintian --fail-on error "${packages[@]}" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian found errors"; }

mkdir "$work/elsewhere"
cd "$work/elsewhere"
# The library and its .pc file in Debian's multiarch folder; the .pc file
# names the prefix /usr, as Debian's own do, so that pkg-config gives no
# path at all for an installed package (/usr/include and the multiarch
# folder are the compiler's own).
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
pcdir=$root/usr/lib/$multiarch/pkgconfig
[ -f "$pcdir/bresenham_scaler.pc" ] || fail "no usr/lib/$multiarch/pkgconfig/bresenham_scaler.pc"
[ "$libdir" = "$root/usr/lib/$multiarch" ] || fail "the library is in ${libdir#"$root"}"
[ "$(sed -n '1,3p' "$pcdir/bresenham_scaler.pc")" = "prefix=/usr
libdir=\${prefix}/lib/$multiarch
includedir=\${prefix}/include" ] || fail "the .pc file begins: $(sed -n '1,3p' "$pcdir/bresenham_scaler.pc")"
read -r -a flags <<<"$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs bresenham_scaler)"
[ "${flags[*]}" = "-lbresenham_scaler" ] || fail "pkg-config gives '${flags[*]}' for the installed package"
# pkg-config alone, from the unpacked tree, its prefix redefined.
read -r -a flags <<<"$(PKG_CONFIG_PATH="$pcdir" pkg-config --define-variable=prefix="$root/usr" \
  --cflags --libs bresenham_scaler)"
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o c-consumer "$source/tests/install/c_consumer/main.c" "${flags[@]}"
readelf -d c-consumer | grep -q "NEEDED.*\[libbresenham_scaler.so.$major\]" ||
  fail "the C consumer does not load libbresenham_scaler.so.$major"
[ "$(LD_LIBRARY_PATH=$libdir ./c-consumer)" = "$(<"$source/tests/install/c_consumer/expected.txt")" ] ||
  fail "the pkg-config consumer printed: $(LD_LIBRARY_PATH=$libdir ./c-consumer)"

cmake -S "$source/tests/install/consumer" -B cmake-consumer -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build cmake-consumer >/dev/null
[ "$(cmake-consumer/consumer)" = "$(<"$source/tests/install/consumer/expected.txt")" ] ||
  fail "the find_package consumer printed: $(cmake-consumer/consumer)"

packages_dir=$root/usr/lib/python3/dist-packages
PYTHONPATH=$packages_dir "$python" - "$packages_dir" "$version" <<'PY'
import os
import sys

import bresenham_scaler

packages_dir, version = sys.argv[1:]
assert os.path.dirname(bresenham_scaler.__file__) == os.path.join(packages_dir, "bresenham_scaler")
assert bresenham_scaler.__version__ == version, bresenham_scaler.__version__
PY
PYTHONPATH=$packages_dir SAMPLE_DATA_DIR=$source/data FIXTURE_DIR=$source/tests/fixtures \
  HYPOTHESIS_EXAMPLES=${HYPOTHESIS_EXAMPLES:-50} \
  "$python" -m pytest -q -p no:cacheprovider "$source/tests/python" >"$work/pytest.log" 2>&1 ||
  { cat "$work/pytest.log" >&2; fail "the module's tests failed against the package"; }

"$root/usr/bin/scale-survey" --help | grep -q "scale-survey" || fail "scale-survey --help"
# The launcher finds its batch scripts and scale-survey where it is installed
# (a stand-in sbatch records what it is given).
mkdir bin
printf '#!/bin/sh\necho "$@" >>"%s/sbatch.args"\necho 7\n' "$work" >bin/sbatch
chmod +x bin/sbatch
PATH=$PWD/bin:$PATH "$root/usr/bin/scale-survey-slurm" --shards 2 --out "$work/survey" -- image.png >/dev/null
grep -qF "$root/usr/libexec/bresenham-scaler/survey-task $root/usr/bin/scale-survey $work/survey 2 image.png" \
  "$work/sbatch.args" || fail "scale-survey-slurm submitted: $(cat "$work/sbatch.args")"
grep -qF "$root/usr/libexec/bresenham-scaler/survey-merge $root/usr/bin/scale-survey $work/survey 2" \
  "$work/sbatch.args" || fail "scale-survey-slurm submitted: $(cat "$work/sbatch.args")"

# Only the package's folder is scanned. Through a file: grep -q would end
# the pipe early, and gst-inspect's SIGPIPE would fail the pipeline.
GST_REGISTRY=$work/gst-registry.bin GST_PLUGIN_SYSTEM_PATH_1_0= \
  GST_PLUGIN_PATH=$(dirname "$plugin") gst-inspect-1.0 bresenhamscale >"$work/gst-inspect.log" 2>&1 || true
grep -qF "$plugin" "$work/gst-inspect.log" ||
  { cat "$work/gst-inspect.log" >&2; fail "gst-inspect-1.0 does not find bresenhamscale in the package"; }
echo PASS
