"""Integer-only Bresenham image scaler for numpy arrays."""
from typing import Optional, Sequence, Tuple, TypeVar

import numpy
import numpy as np
import numpy.typing as npt

__version__: str

_Samples = TypeVar("_Samples", np.uint8, np.uint16)
_Plane = npt.NDArray[np.uint8]
# (width, height): any sequence of two ints, a tuple or a list as cv2.resize takes.
_Size = Sequence[int]

def scale(
    image: npt.NDArray[_Samples],
    size: _Size,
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
    size: _Size,
    *,
    mid_factor: float = 0.5,
    out: Optional[Tuple[_Plane, _Plane, _Plane]] = None,
) -> Tuple[_Plane, _Plane, _Plane]:
    """Scales an I420 frame to size = (width, height); returns (y, u, v)."""

def scale_nv12(
    y: _Plane,
    uv: _Plane,
    size: _Size,
    *,
    mid_factor: float = 0.5,
    out: Optional[Tuple[_Plane, _Plane]] = None,
) -> Tuple[_Plane, _Plane]:
    """Scales an NV12 frame to size = (width, height); returns (y, uv)."""

def simd_level() -> str:
    """The SIMD level in use, capped by BRESENHAM_SCALER_SIMD."""

class Plan:
    """A scaling worked out once for one shape, then called on every image of it."""

    def __init__(
        self,
        src_size: _Size,
        dst_size: _Size,
        channels: int = 1,
        dtype: npt.DTypeLike = numpy.uint8,
        mid_factor: float = 0.5,
    ) -> None: ...
    def __call__(
        self,
        image: npt.NDArray[_Samples],
        out: Optional[npt.NDArray[_Samples]] = None,
        threads: int = 1,
    ) -> npt.NDArray[_Samples]:
        """Scales an image of the plan's shape and dtype to dst_size."""
    @property
    def src_size(self) -> Tuple[int, int]: ...
    @property
    def dst_size(self) -> Tuple[int, int]: ...
    @property
    def channels(self) -> int: ...
    @property
    def dtype(self) -> np.dtype: ...
    @property
    def mid_factor(self) -> float: ...
