"""Builds the extension `bresenham_scaler._scaler` with the scaler's sources
compiled in. The sources are globbed, so a new kernel file is picked up as
CMake's build picks it up; each kernel chooses its SIMD level with target
attributes, so plain compiler flags give every level, chosen at run time.
The version is the one of the top CMakeLists.txt's project() line."""
import glob
import os
import re
import sys

try:
    from pybind11.setup_helpers import Pybind11Extension, ParallelCompile, build_ext
except ImportError:
    # pip --no-build-isolation builds with the interpreter that runs it,
    # and PyPI is not for this build: say which one to use.
    sys.exit(
        f"bresenham-scaler: {sys.executable} has no pybind11, which the build needs.\n"
        "Build with Debian's Python, which has pybind11 and numpy as packages:\n"
        "  sudo apt-get install python3-pybind11 python3-numpy python3-venv python3-pip\n"
        "  /usr/bin/python3 -m venv --system-site-packages ~/venvs/scaler\n"
        "  ~/venvs/scaler/bin/pip install --no-build-isolation .\n"
        "(see docs/install.md)")
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as cmake:
        match = re.search(r"^project\(\s*\S+\s+VERSION\s+(\d+\.\d+\.\d+)", cmake.read(), re.M)
    if not match:
        raise RuntimeError("no project(... VERSION x.y.z) in CMakeLists.txt")
    return match.group(1)


def relative(pattern):
    # setuptools wants source paths relative to this folder.
    return sorted(os.path.relpath(path, HERE) for path in glob.glob(os.path.join(HERE, pattern)))


VERSION = project_version()
BUILD_BASE = os.path.join("build", "pip")
os.makedirs(BUILD_BASE, exist_ok=True)
SCALER_SOURCES = relative("scaler/src/*/*.cpp")
SCALER_SOURCE_DIRS = [path for path in relative("scaler/src/*") if os.path.isdir(os.path.join(HERE, path))]
HEADERS = relative("scaler/include/*.h") + relative("scaler/src/*/*.h") + \
    relative("scaler/src/*/*.inc") + relative("python/*.h")

# Compile with up to NPY_NUM_BUILD_JOBS jobs (default: every core).
ParallelCompile("NPY_NUM_BUILD_JOBS").install()

extension = Pybind11Extension(
    "bresenham_scaler._scaler",
    relative("python/*.cpp") + SCALER_SOURCES,
    include_dirs=["scaler/include"] + SCALER_SOURCE_DIRS,
    define_macros=[("BRESENHAM_SCALER_VERSION", '"%s"' % VERSION)],
    # The library's Release build is -O3; the speed of the kernels is the point.
    extra_compile_args=["-O3", "-pthread"],
    extra_link_args=["-pthread"],
    # distutils rebuilds the extension only when one of these is newer.
    depends=HEADERS,
    cxx_std=17,
)

setup(
    version=VERSION,
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext},
    # Out of CMake's build/ folders and the package's source folder.
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
)
