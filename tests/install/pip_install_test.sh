#!/usr/bin/env bash
# The Python package the way pip users get it, offline, with Debian's numpy,
# setuptools and pybind11: `pip install` of a copy of the source tree into
# one fresh virtual environment, `pip wheel` of it installed into another.
# In each, from an empty folder: the version is the project's, the module's
# own tests pass against the installed copy, the closed-form suite once at
# every SIMD level this CPU has (forced with BRESENHAM_SCALER_SIMD).
#   pip_install_test.sh SOURCE_DIR PYTHON
set -euo pipefail
source=$(realpath "$1")
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy without build trees, so that the package builds from tracked
# sources alone and leaves nothing in the source tree.
mkdir "$work/source"
tar -C "$source" --exclude=./build --exclude=./run --exclude=./.git -cf - . | tar -C "$work/source" -xf -
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"

pip_options=(--no-build-isolation --no-index --no-cache-dir --disable-pip-version-check --quiet)
"$python" -m venv --system-site-packages "$work/installed"
"$work/installed/bin/pip" install "${pip_options[@]}" "$work/source"
"$python" -m venv --system-site-packages "$work/from-wheel"
"$work/installed/bin/pip" wheel "${pip_options[@]}" --no-deps -w "$work/wheels" "$work/source"
wheels=("$work"/wheels/bresenham_scaler-"$version"-*.whl)
[ -f "${wheels[0]}" ] || fail "no wheel of version $version in: $(ls "$work/wheels")"
"$work/from-wheel/bin/pip" install "${pip_options[@]}" "${wheels[0]}"

# A Python without Debian's pybind11 (a venv that does not see its
# packages, as a pyenv or conda one would not): the build says what is
# missing and which interpreter has it.
"$python" -m venv "$work/bare"
if "$work/bare/bin/pip" install "${pip_options[@]}" "$work/source" >"$work/bare.log" 2>&1; then
  fail "the package built without pybind11"
fi
grep -qE "^ *bresenham-scaler: $work/bare/bin/python[0-9.]* has no pybind11" "$work/bare.log" &&
  grep -qF "/usr/bin/python3 -m venv --system-site-packages" "$work/bare.log" ||
  { cat "$work/bare.log" >&2; fail "the build without pybind11 does not say what is missing"; }

mkdir "$work/elsewhere"
cd "$work/elsewhere"
unset PYTHONPATH BRESENHAM_SCALER_SIMD
export SAMPLE_DATA_DIR=$source/data FIXTURE_DIR=$source/tests/fixtures
for env in installed from-wheel; do
  venv_python=$work/$env/bin/python
  "$venv_python" - "$work/$env" "$version" <<'PY'
import os
import sys

import bresenham_scaler

venv, version = sys.argv[1:]
package = os.path.dirname(bresenham_scaler.__file__)
assert package.startswith(venv + os.sep), package
assert bresenham_scaler.__version__ == version, (bresenham_scaler.__version__, version)
for typing_file in ("__init__.pyi", "py.typed"):
    assert os.path.isfile(os.path.join(package, typing_file)), typing_file
PY
  HYPOTHESIS_EXAMPLES=${HYPOTHESIS_EXAMPLES:-50} "$venv_python" -m pytest -q -p no:cacheprovider \
    "$source/tests/python" >"$work/pytest.log" 2>&1 ||
    { cat "$work/pytest.log" >&2; fail "the module's tests failed in the $env environment"; }
done

# The levels up to the best one the CPU has; each forced in turn must be the
# level in use, and the kernels of each must match the closed form.
best=$("$work/installed/bin/python" -c 'import bresenham_scaler; print(bresenham_scaler.simd_level())')
case $best in
  portable) levels=(portable) ;;
  ssse3) levels=(portable ssse3) ;;
  avx2) levels=(portable ssse3 avx2) ;;
  avx512) levels=(portable ssse3 avx2 avx512) ;;
  neon) levels=(portable neon) ;;
  *) fail "unknown SIMD level $best" ;;
esac
for level in "${levels[@]}"; do
  in_use=$(BRESENHAM_SCALER_SIMD=$level "$work/from-wheel/bin/python" -c \
    'import bresenham_scaler; print(bresenham_scaler.simd_level())')
  [ "$in_use" = "$level" ] || fail "BRESENHAM_SCALER_SIMD=$level runs $in_use"
  BRESENHAM_SCALER_SIMD=$level HYPOTHESIS_EXAMPLES=${HYPOTHESIS_EXAMPLES:-50} \
    "$work/from-wheel/bin/python" -m pytest -q -p no:cacheprovider \
    "$source/tests/python/test_closed_form.py" >"$work/pytest.log" 2>&1 ||
    { cat "$work/pytest.log" >&2; fail "the closed-form tests failed at $level"; }
done
echo "PASS (levels: ${levels[*]})"
