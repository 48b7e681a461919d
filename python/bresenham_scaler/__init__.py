# The package is the compiled module: its functions and version, and its
# docstring for help(). The package form carries the type stub (__init__.pyi)
# and py.typed, which type checkers read only from packages.
from . import _scaler
from ._scaler import *  # noqa: F401,F403
from ._scaler import __version__  # noqa: F401

__doc__ = _scaler.__doc__
del _scaler
