"""Integer-only Bresenham image scaler for numpy arrays."""
from typing import Optional, Tuple, TypeVar

import numpy as np
import numpy.typing as npt

__version__: str

_Samples = TypeVar("_Samples", np.uint8, np.uint16)
_Plane = npt.NDArray[np.uint8]

def scale(
    image: npt.NDArray[_Samples],
    size: Tuple[int, int],
    *,
    mid_factor: float = 0.5,
    threads: int = 1,
    out: Optional[npt.NDArray[_Samples]] = None,
) -> npt.NDArray[_Samples]:
    """Scales a (height, width[, channels]) image to size = (width, height)."""

def scale_i420(
    y: _Plane,
    u: _Plane,
    v: _Plane,
    size: Tuple[int, int],
    *,
    mid_factor: float = 0.5,
    out: Optional[Tuple[_Plane, _Plane, _Plane]] = None,
) -> Tuple[_Plane, _Plane, _Plane]:
    """Scales an I420 frame to size = (width, height); returns (y, u, v)."""

def scale_nv12(
    y: _Plane,
    uv: _Plane,
    size: Tuple[int, int],
    *,
    mid_factor: float = 0.5,
    out: Optional[Tuple[_Plane, _Plane]] = None,
) -> Tuple[_Plane, _Plane]:
    """Scales an NV12 frame to size = (width, height); returns (y, uv)."""

def simd_level() -> str:
    """The SIMD level in use, capped by BRESENHAM_SCALER_SIMD."""
