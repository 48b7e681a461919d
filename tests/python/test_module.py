"""The module's surface: version, SIMD level, signatures in help() and the
type stub, and the GIL let go while scaling."""
import ast
import os
import re
import subprocess
import sys
import threading

import numpy as np
import pytest

import bresenham_scaler

PACKAGE_DIR = os.path.dirname(bresenham_scaler.__file__)
STUB = os.path.join(PACKAGE_DIR, "__init__.pyi")
FUNCTIONS = ["scale", "scale_i420", "scale_nv12", "simd_level"]


def test_version_is_the_libraries():
    assert re.fullmatch(r"\d+\.\d+\.\d+", bresenham_scaler.__version__)


@pytest.mark.parametrize("cap, expected", [("portable", "portable"), ("bogus", "portable"),
                                           (None, "portable|ssse3|avx2|avx512|neon")])
def test_simd_level_follows_the_environment_cap(cap, expected):
    env = {k: v for k, v in os.environ.items() if k != "BRESENHAM_SCALER_SIMD"}
    if cap:
        env["BRESENHAM_SCALER_SIMD"] = cap
    level = subprocess.run(
        [sys.executable, "-c", "import bresenham_scaler; print(bresenham_scaler.simd_level())"],
        env=env, capture_output=True, text=True, check=True).stdout.strip()
    assert re.fullmatch(expected, level)


def signature(definition):
    arguments = definition.args
    defaults = [ast.unparse(d) for d in arguments.defaults + arguments.kw_defaults]
    return ([a.arg for a in arguments.args], [a.arg for a in arguments.kwonlyargs], defaults)


def signature_in_help(function):
    # pybind11 puts "name(arguments) -> result" first in the docstring.
    first_line = function.__doc__.splitlines()[0]
    return signature(ast.parse(f"def {first_line}: pass").body[0])


def test_the_stub_and_help_show_the_same_signatures():
    with open(STUB) as stub:
        tree = ast.parse(stub.read())
    stubbed = {node.name: node for node in tree.body
               if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    public = sorted(name for name in dir(bresenham_scaler) if not name.startswith("_"))
    assert sorted(stubbed) == public == sorted(FUNCTIONS + ["Plan"])
    for name in FUNCTIONS:
        assert signature(stubbed[name]) == signature_in_help(getattr(bresenham_scaler, name))
    methods = {node.name: node for node in stubbed["Plan"].body if isinstance(node, ast.FunctionDef)}
    for name in ["__init__", "__call__"]:
        assert signature(methods[name]) == signature_in_help(getattr(bresenham_scaler.Plan, name))
    assert "__version__" in [node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)]
    # Type checkers read a package's stub only when it is marked typed.
    assert os.path.isfile(os.path.join(PACKAGE_DIR, "py.typed"))


def test_every_function_explains_itself_in_help():
    for name in FUNCTIONS + ["Plan"]:
        explanation = getattr(bresenham_scaler, name).__doc__.splitlines()[2:]
        assert len(" ".join(explanation)) > 40, name


def test_the_gil_is_let_go_while_scaling():
    # With a switch interval this long a thread keeps the GIL until it lets
    # go of it: the main thread runs during the scale only if scale() lets go.
    image = np.zeros((2000, 2000, 3), np.uint8)
    started, finished, ran_during_scale = threading.Event(), [], []

    def work():
        started.set()
        bresenham_scaler.scale(image, (4000, 4000))
        finished.append(True)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        started.wait()
        ran_during_scale.append(not finished)
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert ran_during_scale == [True]
