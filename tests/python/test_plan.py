"""Plan against the closed form and scale(), its checks and errors, and one
plan called from several threads at once."""
import threading

import numpy as np
import pytest
from hypothesis import given, strategies as st

import bresenham_scaler
from bresenham_scaler import Plan
from closed_form import scaled
from strided_views import LENGTHS, MID_FACTORS, SAMPLE_TYPES, image_shapes, strided_views


@given(st.data(), image_shapes(), SAMPLE_TYPES, LENGTHS, LENGTHS, MID_FACTORS)
def test_a_plan_gives_the_closed_form(data, shape, dtype, width, height, mid_factor):
    channels = shape[2] if len(shape) == 3 else 1
    plan = Plan((shape[1], shape[0]), (width, height), channels, dtype, mid_factor)
    threads = data.draw(st.sampled_from([1, 1, 0, 2]))
    for _ in range(2):  # the same plan again, on another image
        image = data.draw(strided_views(shape, dtype)).view
        expected = scaled(image, (width, height), mid_factor)
        result = plan(image, threads=threads)
        assert result.dtype == expected.dtype and result.flags.c_contiguous
        np.testing.assert_array_equal(result, expected)


def test_threads_running_one_plan_at_once_get_scales_bytes():
    rng = np.random.default_rng(25)
    images = [rng.integers(0, 65536, (301, 403, 3), dtype=np.uint16) for _ in range(4)]
    expected = [bresenham_scaler.scale(image, (599, 411)) for image in images]
    plan = Plan((403, 301), (599, 411), channels=3, dtype=np.uint16)
    results = [None] * len(images)

    def work(k):
        results[k] = [plan(images[k], threads=k % 2 + 1) for _ in range(3)]

    workers = [threading.Thread(target=work, args=(k,)) for k in range(len(images))]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    for k, runs in enumerate(results):
        for result in runs:
            np.testing.assert_array_equal(result, expected[k])


def test_a_plan_tells_what_it_was_made_for():
    plan = Plan((64, 48), (32, 24), 2, np.uint16, 0.75)
    assert (plan.src_size, plan.dst_size, plan.channels, plan.dtype, plan.mid_factor) == (
        (64, 48), (32, 24), 2, np.dtype(np.uint16), 0.75)
    defaults = Plan((3, 2), (5, 4))
    assert (defaults.channels, defaults.dtype, defaults.mid_factor) == (1, np.dtype(np.uint8), 0.5)


GREY = Plan((5, 4), (7, 6))
COLOUR = Plan((5, 4), (7, 6), channels=3)
IMAGE = np.arange(60, dtype=np.uint8).reshape(4, 5, 3)

CASES = [
    # (call, exception, what the message must name)
    (lambda: Plan((0, 4), (7, 6)), ValueError, r"src_size .* not \(0, 4\)"),
    (lambda: Plan((5, 4), [7, 6, 1]), TypeError, r"^dst_size must be .*, not a list of 3 items$"),
    (lambda: Plan(5, (7, 6)), TypeError, r"^src_size must be .*, not int$"),
    (lambda: Plan((5, 4), (7, 2**31)), ValueError, r"dst_size .* not \(7, 2147483648\)"),
    (lambda: Plan((5, 4), (7, 6), channels=0), ValueError, r"channels must be 1 to 4, not 0"),
    (lambda: Plan((5, 4), (7, 6), channels=5), ValueError, r"channels must be 1 to 4, not 5"),
    (lambda: Plan((5, 4), (7, 6), dtype=np.float32), TypeError, r"not dtype\('float32'\)"),
    (lambda: Plan((5, 4), (7, 6), dtype=">u2"), TypeError, r"native byte order, not dtype\('>u2'\)"),
    (lambda: COLOUR(IMAGE[:3]), ValueError, r"shape \(4, 5, 3\) for this plan, not \(3, 5, 3\)"),
    (lambda: COLOUR(IMAGE[..., 0]), ValueError, r"shape \(4, 5, 3\) for this plan, not \(4, 5\)"),
    (lambda: GREY(IMAGE), ValueError, r"shape \(4, 5\) for this plan, not \(4, 5, 3\)"),
    (lambda: COLOUR(IMAGE.astype(np.uint16)), ValueError, r"dtype\('uint16'\), not the plan's dtype\('uint8'\)"),
    (lambda: COLOUR(IMAGE.astype(np.float32)), TypeError, r"not dtype\('float32'\)"),
    (lambda: COLOUR(IMAGE, threads=-1), ValueError, r"thread"),
    (lambda: COLOUR(IMAGE, np.zeros((6, 7), np.uint8)), ValueError, r"shape \(6, 7\), not the \(6, 7, 3\)"),
    (lambda: COLOUR(IMAGE, IMAGE), ValueError, r"shape \(4, 5, 3\), not the \(6, 7, 3\)"),
]


@pytest.mark.parametrize("call, exception, message", CASES)
def test_bad_arguments_raise_naming_what_was_given(call, exception, message):
    with pytest.raises(exception, match=message):
        call()


def test_a_refused_call_leaves_out_as_it_was():
    out = np.full((6, 7, 3), 77, np.uint8)
    with pytest.raises(ValueError, match="thread"):
        COLOUR(IMAGE, out, threads=-1)
    assert (out == 77).all()


def test_a_one_channel_plan_takes_planar_and_single_channel_images():
    plane = IMAGE[..., 1]
    np.testing.assert_array_equal(GREY(plane), bresenham_scaler.scale(plane, (7, 6)))
    np.testing.assert_array_equal(GREY(plane[..., None]), bresenham_scaler.scale(plane[..., None], (7, 6)))
