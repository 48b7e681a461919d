"""The scaler's output in closed form, one division per sample, written
again here in numpy so that the module is checked against something other
than the library it calls.

Along an axis of S source and D destination samples, destination i comes
from source i * S // D, averaged (floor mean) with the next source sample
when the remainder i * S % D reaches floor(D * mid_factor); an axis that
keeps or gains length ends with D // (2 * S) + 1 copies of its last sample.
An image is scaled along its rows first, then the same rule picks and
averages whole scaled rows. Channels are independent.
"""
import math

import numpy as np

NEVER = math.inf


def threshold(length, mid_factor):
    # The C interface takes a float; below 0.5 (and NaN) count as 0.5, and
    # a product past the int range means "never average".
    with np.errstate(over="ignore"):
        factor = float(np.float32(mid_factor))
    if not factor >= 0.5:
        factor = 0.5
    product = length * factor
    return NEVER if product >= 2.0**31 else math.floor(product)


def positions(src_length, dst_length, mid_factor):
    """Source index of every destination index, and whether it averages."""
    i = np.arange(dst_length, dtype=np.int64)
    whole = i * src_length // dst_length
    blend = i * src_length % dst_length >= threshold(dst_length, mid_factor)
    tail = 0 if dst_length < src_length else dst_length // (2 * src_length) + 1
    in_tail = i >= dst_length - tail
    whole[in_tail] = src_length - 1
    blend[in_tail] = False
    return whole, blend


def along(samples, axis, dst_length, mid_factor):
    src_length = samples.shape[axis]
    whole, blend = positions(src_length, dst_length, mid_factor)
    first = np.take(samples, whole, axis=axis).astype(np.uint32)
    second = np.take(samples, np.minimum(whole + 1, src_length - 1), axis=axis).astype(np.uint32)
    mask_shape = [1] * samples.ndim
    mask_shape[axis] = dst_length
    mean = (first + second) >> 1
    return np.where(blend.reshape(mask_shape), mean, first).astype(samples.dtype)


def scaled(image, size, mid_factor=0.5):
    """image (height, width[, channels]) scaled to size = (width, height)."""
    width, height = size
    return along(along(image, 1, width, mid_factor), 0, height, mid_factor)
