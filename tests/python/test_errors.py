"""Bad arguments raise, naming what was given, and write nothing."""
import numpy as np
import pytest

from bresenham_scaler import scale, scale_i420, scale_nv12

IMAGE = np.arange(60, dtype=np.uint8).reshape(4, 5, 3)
Y, U, V = np.zeros((5, 7), np.uint8), np.zeros((3, 4), np.uint8), np.zeros((3, 4), np.uint8)
UV = np.zeros((3, 4, 2), np.uint8)
SHARED = np.zeros((8, 10), np.uint8)


def read_only(array):
    array.flags.writeable = False
    return array


CASES = [
    # (call, exception, what the message must name)
    (lambda: scale([[1, 2], [3, 4]], (2, 2)), TypeError, r"Invoked with: \[\[1, 2\], \[3, 4\]\]"),
    (lambda: scale(IMAGE.astype(np.float32), (2, 2)), TypeError, r"not dtype\('float32'\)"),
    (lambda: scale(IMAGE.astype(np.int16), (2, 2)), TypeError, r"not dtype\('int16'\)"),
    (lambda: scale(IMAGE.astype(bool), (2, 2)), TypeError, r"not dtype\('bool'\)"),
    (lambda: scale(IMAGE.astype(">u2"), (2, 2)), TypeError, r"native byte order, not dtype\('>u2'\)"),
    (lambda: scale(IMAGE.ravel(), (2, 2)), ValueError, r"not shape \(60,\)"),
    (lambda: scale(IMAGE.reshape(2, 2, 5, 3), (2, 2)), ValueError, r"not shape \(2, 2, 5, 3\)"),
    (lambda: scale(np.zeros((4, 5, 5), np.uint8), (2, 2)), ValueError, r"1 to 4 channels, not shape \(4, 5, 5\)"),
    (lambda: scale(np.zeros((4, 5, 0), np.uint8), (2, 2)), ValueError, r"1 to 4 channels, not shape \(4, 5, 0\)"),
    (lambda: scale(np.zeros((0, 5), np.uint8), (2, 2)), ValueError, r"empty: shape \(0, 5\)"),
    (lambda: scale(IMAGE, (0, 2)), ValueError, r"not \(0, 2\)"),
    (lambda: scale(IMAGE, (2, -1)), ValueError, r"not \(2, -1\)"),
    (lambda: scale(IMAGE, (2**31, 1)), ValueError, r"not \(2147483648, 1\)"),
    (lambda: scale(IMAGE, (1.5, 2)), TypeError, r"^size must be \(width, height\), a sequence of two ints, not a tuple holding float$"),
    (lambda: scale(IMAGE, (1, 2, 3)), TypeError, r"^size must be .*, not a tuple of 3 items$"),
    (lambda: scale(IMAGE, [7]), TypeError, r"^size must be .*, not a list of 1 item$"),
    (lambda: scale(IMAGE, 7), TypeError, r"^size must be .*, not int$"),
    (lambda: scale(IMAGE, "ab"), TypeError, r"^size must be .*, not str$"),
    (lambda: scale(IMAGE, (2**64, 1)), ValueError, r"not \(9223372036854775807, 1\)"),
    (lambda: scale_nv12(Y, UV, [4, None]), TypeError, r"^size must be .*, not a list holding NoneType$"),
    (lambda: scale(IMAGE, (2, 2), threads=-1), ValueError, r"thread"),
    (lambda: scale(IMAGE, (2, 3), out=np.zeros((2, 3, 3), np.uint8)), ValueError,
     r"shape \(2, 3, 3\), not the \(3, 2, 3\)"),
    (lambda: scale(IMAGE[..., 0], (2, 3), out=np.zeros((3, 2, 1), np.uint8)), ValueError,
     r"shape \(3, 2, 1\), not the \(3, 2\)"),
    (lambda: scale(IMAGE, (2, 3), out=np.zeros((3, 2, 3), np.uint16)), ValueError,
     r"dtype\('uint16'\), not the input's dtype\('uint8'\)"),
    (lambda: scale(IMAGE, (2, 3), out=read_only(np.zeros((3, 2, 3), np.uint8))), ValueError,
     r"out is read-only"),
    (lambda: scale(IMAGE, (5, 4), out=IMAGE), ValueError, r"overlaps the input"),
    (lambda: scale(SHARED[:4], (5, 4), out=SHARED[3:7, ::2]), ValueError, r"overlaps the input"),
    (lambda: scale_i420(Y, U[:2], V, (4, 4)), ValueError, r"u must have shape \(3, 4\) for y of shape \(5, 7\), not \(2, 4\)"),
    (lambda: scale_i420(Y, U, V.T, (4, 4)), ValueError, r"v must have shape \(3, 4\) .*not \(4, 3\)"),
    (lambda: scale_i420(Y[..., None], U, V, (4, 4)), ValueError, r"y must have 2 dimensions .*\(5, 7, 1\)"),
    (lambda: scale_i420(Y.astype(np.uint16), U, V, (4, 4)), TypeError, r"y must be uint8, not dtype\('uint16'\)"),
    (lambda: scale_i420(Y, U, V, (4, 4), out=(np.zeros((4, 4), np.uint8),) * 2), TypeError, r"Invoked with"),
    (lambda: scale_i420(Y, U, V, (4, 4), out=(np.zeros((4, 4), np.uint8), U, np.zeros((2, 2), np.uint8))),
     ValueError, r"out\[1\] has shape \(3, 4\), not the \(2, 2\)"),
    (lambda: scale_nv12(Y, UV.reshape(3, 8), (4, 4)), ValueError, r"uv must have shape \(3, 4, 2\) .*not \(3, 8\)"),
    (lambda: scale_nv12(Y, UV, (4, 0)), ValueError, r"not \(4, 0\)"),
    (lambda: scale_nv12(Y, UV, (8, 6), out=(np.zeros((6, 8), np.uint8), UV)), ValueError,
     r"out\[1\] overlaps the input"),
]


@pytest.mark.parametrize("call, exception, message", CASES)
def test_bad_arguments_raise_naming_what_was_given(call, exception, message):
    with pytest.raises(exception, match=message):
        call()


def test_a_size_is_any_sequence_of_two_ints():
    expected = scale(IMAGE, (7, 6))
    for size in ([7, 6], np.array([7, 6]), (np.int64(7), np.uint16(6)), range(7, 5, -1)):
        np.testing.assert_array_equal(scale(IMAGE, size), expected)


def test_a_bad_size_for_a_large_image_is_a_short_message():
    large = np.zeros((1080, 1920, 3), np.uint8)
    with pytest.raises(TypeError) as raised:
        scale(large, (1920, 1080, 3))
    assert str(raised.value).count("\n") == 0 and len(str(raised.value)) < 100, str(raised.value)


def test_a_refused_call_leaves_out_as_it_was():
    out = np.full((3, 2, 3), 77, np.uint8)
    with pytest.raises(ValueError, match="thread"):
        scale(IMAGE, (2, 3), threads=-1, out=out)
    assert (out == 77).all()


def test_read_only_and_broadcast_inputs_scale():
    np.testing.assert_array_equal(scale(read_only(IMAGE.copy()), (7, 6)), scale(IMAGE, (7, 6)))
    flat = np.broadcast_to(np.uint8(9), (4, 5, 3))
    assert (scale(flat, (7, 6)) == 9).all()


def test_an_out_of_memory_result_is_a_memory_error():
    with pytest.raises(MemoryError):
        scale(IMAGE, (2**30, 2**30))
