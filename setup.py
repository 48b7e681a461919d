"""Builds the extension `bresenham_scaler._scaler` with the scaler's sources
compiled in. The sources are globbed, so a new kernel file is picked up as
CMake's build picks it up; a level's own files (named after the level) only
on the machines of that level, as CMake builds them; the x86 kernels choose
their level with target attributes, so plain compiler flags give every
level, chosen at run time. The version is the one of the top
CMakeLists.txt's project() line."""
import glob
import os
import platform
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
# The files of each level, by the end of their names, and the levels of this
# machine (the RISC-V Vector level needs flags of its own: CMake builds it).
LEVEL_FILE = re.compile(r"_(ssse3|avx2|avx512|neon|rvv|wasm_simd128)\.cpp$")
MACHINE = platform.machine().lower()
MACHINE_LEVELS = ({"ssse3", "avx2", "avx512"} if MACHINE in ("x86_64", "amd64", "i386", "i686")
                  else {"neon"} if MACHINE in ("aarch64", "arm64") else set())


def for_this_machine(path):
    level = LEVEL_FILE.search(path)
    return level is None or level.group(1) in MACHINE_LEVELS


SCALER_SOURCES = [path for path in relative("scaler/src/*/*.cpp") if for_this_machine(path)]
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
