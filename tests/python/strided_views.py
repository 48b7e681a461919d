"""Hypothesis strategies for arrays laid out every way numpy can lay them
out: any axis order (C, Fortran and the rest), steps and negative steps,
padded rows, byte gaps that leave 16-bit samples unaligned or rows an odd
number of bytes apart, broadcast (zero) strides and read-only flags."""
from dataclasses import dataclass

import numpy as np
from hypothesis import strategies as st

LENGTHS = st.one_of(st.integers(1, 24), st.integers(25, 300))
SAMPLE_TYPES = st.sampled_from([np.uint8, np.uint16])


@dataclass
class StridedView:
    base: np.ndarray  # the bytes the view lies in
    view: np.ndarray

    def footprint(self):
        """A mask over base: True for every byte that belongs to the view."""
        mask = np.zeros(self.base.shape, np.uint8)
        self.lay_over(mask)[...] = np.iinfo(self.view.dtype).max
        return mask.astype(bool)

    def lay_over(self, buffer):
        return np.ndarray(self.view.shape, self.view.dtype, buffer=buffer,
                          offset=self.offset, strides=self.view.strides)

    @property
    def offset(self):
        return self.view.__array_interface__["data"][0] - self.base.ctypes.data


@st.composite
def strided_views(draw, shape, dtype, writable=False):
    """A view of `shape` and `dtype` with random samples in a random layout.
    Writable views never overlap themselves; read-only ones may broadcast."""
    itemsize = np.dtype(dtype).itemsize
    strides = [0] * len(shape)
    span = itemsize  # bytes from the first to past the last sample so far
    for axis in draw(st.permutations(range(len(shape)))):  # innermost first
        if not writable and shape[axis] > 1 and draw(st.integers(0, 11)) == 0:
            continue  # broadcast along this axis
        step = draw(st.sampled_from([1, 1, 1, 2, 3]))
        gap = draw(st.sampled_from([0, 0, 0, 1, itemsize, 7]))
        stride = span * step + gap
        strides[axis] = -stride if draw(st.booleans()) else stride
        span += stride * (shape[axis] - 1)
    lead = draw(st.sampled_from([0, 0, 1, 3]))
    backwards = sum(-s * (n - 1) for s, n in zip(strides, shape) if s < 0)
    offset = lead + backwards
    size = offset + sum(s * (n - 1) for s, n in zip(strides, shape) if s > 0) + itemsize + 5
    seed = draw(st.integers(0, 2**32 - 1))
    base = np.random.default_rng(seed).integers(0, 256, size, dtype=np.uint8)
    view = np.ndarray(shape, dtype, buffer=base, offset=offset, strides=strides)
    if not writable and draw(st.booleans()):
        view.flags.writeable = False
    return StridedView(base, view)


@st.composite
def image_shapes(draw, channels=st.integers(1, 4)):
    """(height, width) or (height, width, channels)."""
    planar = draw(st.booleans())
    height, width = draw(LENGTHS), draw(LENGTHS)
    return (height, width) if planar else (height, width, draw(channels))


MID_FACTORS = st.one_of(
    st.sampled_from([0.5, 0.0, -1.0, float("nan"), 0.6, 0.75, 0.999, 1.0, 3.0, 1e30]),
    st.floats(0.5, 1.0))
