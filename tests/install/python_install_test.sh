#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and imports the Python module,
# with its type stub and py.typed, from the prefix's Debian-style path.
#   python_install_test.sh BUILD_DIR PYTHON
set -euo pipefail
build=$(realpath "$1")
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
packages="$work/prefix/lib/python3/dist-packages"
for file in __init__.pyi py.typed; do
  [ -e "$packages/bresenham_scaler/$file" ] || { echo "FAIL: no $file in $packages/bresenham_scaler" >&2; exit 1; }
done
cd "$work"
PYTHONPATH="$packages" "$python" - "$packages" <<'PY'
import os
import sys

import numpy as np
import bresenham_scaler

assert os.path.dirname(bresenham_scaler.__file__) == os.path.join(sys.argv[1], "bresenham_scaler"), \
    bresenham_scaler.__file__
scaled = bresenham_scaler.scale(np.array([[0, 40], [80, 120]], np.uint8), (4, 4))
assert scaled.tolist() == [[0, 20, 40, 40], [40, 60, 80, 80], [80, 100, 120, 120],
                           [80, 100, 120, 120]], scaled
PY
echo PASS
