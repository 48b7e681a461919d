"""scale, scale_i420 and scale_nv12 against the closed form, bit for bit,
over random shapes, sample types, channel counts and layouts."""
import numpy as np
import pytest
from hypothesis import given, strategies as st

import bresenham_scaler
from closed_form import scaled
from strided_views import LENGTHS, MID_FACTORS, SAMPLE_TYPES, image_shapes, strided_views


def assert_new_result(result, expected):
    assert result.dtype == expected.dtype and result.shape == expected.shape
    assert result.flags.c_contiguous and result.flags.owndata
    np.testing.assert_array_equal(result, expected)


@given(st.data(), image_shapes(), SAMPLE_TYPES, LENGTHS, LENGTHS, MID_FACTORS)
def test_scale_matches_closed_form(data, shape, dtype, width, height, mid_factor):
    image = data.draw(strided_views(shape, dtype)).view
    before = image.copy()
    threads = data.draw(st.sampled_from([1, 1, 0, 2, 3]))
    result = bresenham_scaler.scale(image, (width, height), mid_factor=mid_factor, threads=threads)
    assert_new_result(result, scaled(before, (width, height), mid_factor))
    np.testing.assert_array_equal(image, before)


def scale_into(image, size, out):
    return bresenham_scaler.scale(image, size, out=out)


def plan_into(image, size, out):
    channels = image.shape[2] if image.ndim == 3 else 1
    plan = bresenham_scaler.Plan(image.shape[1::-1], size, channels, image.dtype)
    return plan(image, out)


@pytest.mark.parametrize("scale_into", [scale_into, plan_into], ids=["scale", "plan"])
@given(data=st.data(), shape=image_shapes(), dtype=SAMPLE_TYPES, width=LENGTHS, height=LENGTHS)
def test_out_view_is_written_and_nothing_else(scale_into, data, shape, dtype, width, height):
    image = data.draw(strided_views(shape, dtype)).view
    out_shape = (height, width) + shape[2:]
    out = data.draw(strided_views(out_shape, dtype, writable=True))
    before = out.base.copy()
    result = scale_into(image, (width, height), out.view)
    assert result is out.view
    np.testing.assert_array_equal(result, scaled(image, (width, height)))
    outside = ~out.footprint()
    np.testing.assert_array_equal(out.base[outside], before[outside])


def test_threads_give_the_single_threaded_bytes():
    # Large enough that the C interface really splits it into bands.
    rng = np.random.default_rng(7)
    image = rng.integers(0, 65536, (701, 1003, 3), dtype=np.uint16)
    expected = scaled(image, (1499, 911))
    for threads in (1, 0, 2, 3, 8):
        result = bresenham_scaler.scale(image, (1499, 911), threads=threads)
        np.testing.assert_array_equal(result, expected)


def chroma(length):
    return (length + 1) // 2


def planes_of(data, shapes, writable=False):
    return [data.draw(strided_views(shape, np.uint8, writable)) for shape in shapes]


@given(st.data(), LENGTHS, LENGTHS, LENGTHS, LENGTHS, MID_FACTORS, st.booleans())
def test_i420_matches_closed_form_per_plane(data, src_w, src_h, dst_w, dst_h, mid_factor, into):
    src_shapes = [(src_h, src_w)] + [(chroma(src_h), chroma(src_w))] * 2
    dst_shapes = [(dst_h, dst_w)] + [(chroma(dst_h), chroma(dst_w))] * 2
    planes = [p.view for p in planes_of(data, src_shapes)]
    out = tuple(p.view for p in planes_of(data, dst_shapes, writable=True)) if into else None
    result = bresenham_scaler.scale_i420(*planes, (dst_w, dst_h), mid_factor=mid_factor, out=out)
    assert isinstance(result, tuple) and len(result) == 3
    for plane, shape, got in zip(planes, dst_shapes, result):
        expected = scaled(plane, shape[::-1], mid_factor)
        if into:
            np.testing.assert_array_equal(got, expected)
        else:
            assert_new_result(got, expected)
    if into:
        assert all(got is given for got, given in zip(result, out))


@given(st.data(), LENGTHS, LENGTHS, LENGTHS, LENGTHS, MID_FACTORS)
def test_nv12_matches_closed_form_per_plane(data, src_w, src_h, dst_w, dst_h, mid_factor):
    y, uv = (p.view for p in planes_of(data, [(src_h, src_w), (chroma(src_h), chroma(src_w), 2)]))
    got_y, got_uv = bresenham_scaler.scale_nv12(y, uv, (dst_w, dst_h), mid_factor=mid_factor)
    assert_new_result(got_y, scaled(y, (dst_w, dst_h), mid_factor))
    assert_new_result(got_uv, scaled(uv, (chroma(dst_w), chroma(dst_h)), mid_factor))
